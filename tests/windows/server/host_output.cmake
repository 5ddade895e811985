# Runs harkwave-host.exe under Wine and compares its standard output, byte for
# byte, with a file (EXPECTED) or with what `REFERENCE analyze --csv INPUT`
# prints under Wine. ARGUMENTS: comma-separated, FILE stands for the input.
#   cmake -DWINE_RUN=... -DHOST=... -DARGUMENTS=--csv,FILE -DINPUT=x.wav -DEXPECTED=x.csv -P host_output.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "/" "\\" windows_file "Z:${INPUT}")
string(REPLACE "," ";" given "${ARGUMENTS}")
set(arguments "")
foreach(argument IN LISTS given)
  if(argument STREQUAL "FILE")
    list(APPEND arguments "${windows_file}")
  else()
    list(APPEND arguments "${argument}")
  endif()
endforeach()
execute_process(COMMAND ${WINE_RUN} ${HOST} ${arguments}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "harkwave-host ${arguments} exited with ${status}:\n${errors}")
endif()
if(DEFINED REFERENCE)
  execute_process(COMMAND ${WINE_RUN} ${REFERENCE} analyze --csv ${windows_file}
                  OUTPUT_VARIABLE expected ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR expected STREQUAL "")
    message(FATAL_ERROR "${REFERENCE} analyze --csv exited with ${status}:\n${errors}")
  endif()
  set(EXPECTED "${REFERENCE} analyze --csv")
else()
  file(READ ${EXPECTED} expected)
endif()
if(NOT output STREQUAL expected)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/host-output.txt "${output}")
  message(FATAL_ERROR "harkwave-host ${arguments} printed\n${output}\nexpected (${EXPECTED})\n${expected}")
endif()
