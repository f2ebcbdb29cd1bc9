# Each compiled gateway exports mexFunction, the name the host finds the module by: in a Windows
# object the linker directive -export:mexFunction. Run as:
# cmake -DOBJECTS=<object>|<object>... -P <this file>
string(REPLACE "|" ";" objects "${OBJECTS}")
list(LENGTH objects count)
if(count EQUAL 0)
  message(FATAL_ERROR "no gateway objects given")
endif()
foreach(object IN LISTS objects)
  file(STRINGS "${object}" exports REGEX "-export:\"?mexFunction")
  if(NOT exports)
    message(FATAL_ERROR "${object} does not export mexFunction")
  endif()
  message(STATUS "${object}: exports mexFunction")
endforeach()
