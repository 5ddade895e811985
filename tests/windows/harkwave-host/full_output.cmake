# harkwave-host.exe --csv with standard output on a full disk: a failure that
# says why, never a success with the results lost.
#   WINE_RUN, HOST, INPUT
cmake_minimum_required(VERSION 3.25)
string(REPLACE "/" "\\" windows_file "Z:${INPUT}")
execute_process(COMMAND ${WINE_RUN} ${HOST} --csv ${windows_file}
                OUTPUT_FILE /dev/full ERROR_VARIABLE errors RESULT_VARIABLE status)
string(REGEX MATCHALL "harkwave-host:[^\n]*" said "${errors}")
list(JOIN said "\n" said)
if(NOT status EQUAL 1 OR NOT said MATCHES "^harkwave-host: cannot write to standard output")
  message(FATAL_ERROR "harkwave-host --csv ${INPUT} > /dev/full exited with ${status}, said\n${said}")
endif()
