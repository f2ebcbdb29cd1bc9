# lifecycle_add_mex(<name> <sources>...)
# Builds one MEX module from its gateway sources, linking the interface layer and the computation
# libraries under it statically.
#
# For GNU Octave (LIFECYCLE_OCTAVE) the module is <name>.mex in build/mex, compiled against the
# mex.h that mkoctfile reports. On Linux and macOS the host's mx*/mex* symbols stay unresolved
# until Octave loads the module; on Windows a DLL cannot leave them open, so the module links
# Octave's own libraries from the folder mkoctfile reports.
#
# For MATLAB (LIFECYCLE_MATLAB) FindMatlab's matlab_add_mex builds <name> with MATLAB's suffix
# (mexa64, mexmaci64, mexmaca64, mexw64) in build/matlab, against the interleaved-complex API of
# R2018a and later, linked to MATLAB's libmex and libmx.
#
# Either is installed into LIFECYCLE_INSTALL_MATLAB_DIR (component matlab).

# The build machine's mkoctfile's answer to one configuration query, e.g. OCTINCLUDEDIR (also
# when cross compiling: the Windows gateways are compiled against the build machine's mex.h).
function(lifecycle_mkoctfile_query variable query)
  find_program(MKOCTFILE_EXECUTABLE NAMES mkoctfile REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  execute_process(COMMAND ${MKOCTFILE_EXECUTABLE} -p ${query}
                  OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} "${answer}" PARENT_SCOPE)
endfunction()

if(LIFECYCLE_OCTAVE)
  lifecycle_mkoctfile_query(OCTAVE_INCLUDE_DIR OCTINCLUDEDIR)
  if(NOT EXISTS "${OCTAVE_INCLUDE_DIR}/mex.h")
    message(FATAL_ERROR "mkoctfile reports ${OCTAVE_INCLUDE_DIR}, which has no mex.h")
  endif()
  message(STATUS "Octave MEX headers: ${OCTAVE_INCLUDE_DIR}")
  if(WIN32)
    lifecycle_mkoctfile_query(OCTAVE_LIBRARY_DIR OCTLIBDIR)
    find_library(OCTAVE_INTERP_LIBRARY NAMES octinterp liboctinterp PATHS "${OCTAVE_LIBRARY_DIR}" NO_DEFAULT_PATH)
    find_library(OCTAVE_LIBOCTAVE_LIBRARY NAMES octave liboctave PATHS "${OCTAVE_LIBRARY_DIR}" NO_DEFAULT_PATH)
    if(NOT OCTAVE_INTERP_LIBRARY OR NOT OCTAVE_LIBOCTAVE_LIBRARY)
      message(FATAL_ERROR "mkoctfile reports ${OCTAVE_LIBRARY_DIR}, which has no liboctinterp and liboctave "
                          "to link the modules against (or configure with -DLIFECYCLE_OCTAVE=OFF)")
    endif()
  endif()
  set(LIFECYCLE_MEX_DIR "${PROJECT_BINARY_DIR}/mex" CACHE INTERNAL "")
endif()

if(LIFECYCLE_MATLAB)
  find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY)
  set(LIFECYCLE_MATLAB_MEX_DIR "${PROJECT_BINARY_DIR}/matlab" CACHE INTERNAL "")
endif()

function(lifecycle_add_mex name)
  if(LIFECYCLE_OCTAVE)
    add_library(${name} MODULE ${ARGN})
    # The $<1:...> keeps multi-configuration generators from adding a folder per configuration.
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mex"
                          LIBRARY_OUTPUT_DIRECTORY "$<1:${LIFECYCLE_MEX_DIR}>"
                          CXX_VISIBILITY_PRESET hidden)
    target_include_directories(${name} SYSTEM PRIVATE "${OCTAVE_INCLUDE_DIR}")
    target_compile_definitions(${name} PRIVATE MATLAB_MEX_FILE)
    target_link_libraries(${name} PRIVATE lifecycle_interface ${CMAKE_DL_LIBS})
    if(WIN32)
      target_link_libraries(${name} PRIVATE ${OCTAVE_INTERP_LIBRARY} ${OCTAVE_LIBOCTAVE_LIBRARY})
    elseif(APPLE)
      target_link_options(${name} PRIVATE -undefined dynamic_lookup)
    else()
      # ELF: the module's own calls bind to its own code, and the static libraries' symbols stay
      # out of the host's namespace.
      target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--exclude-libs,ALL
                          -Wl,--version-script=${PROJECT_SOURCE_DIR}/matlab/mex_exports.map)
      # The C++ library's inline functions keep default visibility whatever the flags; the version
      # script leaves mexFunction the module's only exported symbol.
      set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/matlab/mex_exports.map)
    endif()
    install(TARGETS ${name} LIBRARY DESTINATION ${LIFECYCLE_INSTALL_MATLAB_DIR} COMPONENT matlab)
  endif()
  if(LIFECYCLE_MATLAB)
    matlab_add_mex(NAME ${name}_matlab MODULE SRC ${ARGN} OUTPUT_NAME ${name}
                   LINK_TO lifecycle_interface R2018a)
    set_target_properties(${name}_matlab PROPERTIES
                          LIBRARY_OUTPUT_DIRECTORY "$<1:${LIFECYCLE_MATLAB_MEX_DIR}>")
    # MATLAB loads its own, older C++ runtime first; the module carries the one it was built with.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      target_link_options(${name}_matlab PRIVATE -static-libstdc++ -static-libgcc)
    endif()
    install(TARGETS ${name}_matlab LIBRARY DESTINATION ${LIFECYCLE_INSTALL_MATLAB_DIR} COMPONENT matlab)
  endif()
endfunction()
