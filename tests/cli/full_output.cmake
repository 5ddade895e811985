# A full standard output is said once, with its reason, whichever output
# went there.
#   HARKWAVE, INPUT
cmake_minimum_required(VERSION 3.25)

foreach(args "analyze;--save;-" "analyze;--csv" "analyze;--labels;-")
  execute_process(COMMAND ${HARKWAVE} ${args} ${INPUT} OUTPUT_FILE /dev/full ERROR_VARIABLE err RESULT_VARIABLE rc)
  string(REPLACE ";" " " shown "${args}")
  if(rc EQUAL 0)
    message(FATAL_ERROR "harkwave ${shown} > /dev/full succeeded")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${err}")
  list(FILTER lines EXCLUDE REGEX ": [A-Z0-9]+, .*Hz")  # the format line of the input
  list(LENGTH lines n)
  if(NOT n EQUAL 1 OR NOT err MATCHES "No space left on device")
    message(FATAL_ERROR "harkwave ${shown} > /dev/full said:\n${err}")
  endif()
endforeach()
