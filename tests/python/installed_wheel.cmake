# Builds the wheel, installs it into a fresh virtual environment VENV and runs pytest on TESTS
# against the installed copy (from a folder outside the source tree, so that python/ is not on
# the path).
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target python_wheel)
file(GLOB wheels ${WHEEL_DIR}/lifecycle_core-*.whl)
list(LENGTH wheels n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one wheel in ${WHEEL_DIR}, found: ${wheels}")
endif()
file(REMOVE_RECURSE ${VENV})
run(${PYTHON} -m venv --system-site-packages ${VENV})
run(${VENV}/bin/python -m pip install --no-index --quiet ${wheels})

set(ENV{LIFECYCLE_MEX_DIR} ${MEX_DIR})
set(ENV{GOLDEN_INPUTS} ${GOLDEN_INPUTS})
unset(ENV{LIFECYCLE_CORE_LIBRARY})
unset(ENV{PYTHONPATH})
execute_process(COMMAND ${VENV}/bin/python -c "import lifecycle_core; print(lifecycle_core.__file__)"
                WORKING_DIRECTORY ${VENV} OUTPUT_VARIABLE where OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
string(FIND "${where}" "${VENV}/" at)
if(NOT status EQUAL 0 OR NOT at EQUAL 0)
  message(FATAL_ERROR "lifecycle_core is imported from '${where}', not from the virtual environment")
endif()
execute_process(COMMAND ${VENV}/bin/python -m pytest -q -p no:cacheprovider ${TESTS}
                WORKING_DIRECTORY ${VENV} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Python tests failed against the installed wheel")
endif()
