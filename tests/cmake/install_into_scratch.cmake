# Installs the build into a fresh scratch prefix and checks that the module folder holds the four
# modules beside their help files, and nothing of the build's own (object files, CMake's
# bookkeeping). Run as:
# cmake -DBUILD=<build> -DPREFIX=<scratch> -DCONFIG=<config> -DMODULE_DIR=<folder> -P <this file>
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" --config "${CONFIG}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --install exited ${code}:\n${out}${err}")
endif()
set(folder "${PREFIX}/${MODULE_DIR}")
file(GLOB installed RELATIVE "${folder}" "${folder}/*")
list(SORT installed)
foreach(module period_solve_plain period_solve_screen period_solve_tiered cohort_run)
  foreach(file ${module}.mex ${module}.m)
    if(NOT file IN_LIST installed)
      message(FATAL_ERROR "${folder} lacks ${file}; it holds: ${installed}")
    endif()
  endforeach()
endforeach()
if(NOT "cohort_run_inputs.m" IN_LIST installed)
  message(FATAL_ERROR "${folder} lacks cohort_run_inputs.m; it holds: ${installed}")
endif()
list(FILTER installed EXCLUDE REGEX "\\.(mex[a-z0-9]*|m)$")
if(installed)
  message(FATAL_ERROR "${folder} holds more than modules and host-language files: ${installed}")
endif()
