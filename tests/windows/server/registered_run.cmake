# Registers harkwave.dll with the system's regsvr32 under Wine, runs a program
# with the server registered (a script under cscript, a late-bound host),
# unregisters the server again, and compares what the program printed on its
# standard output, carriage returns dropped, with a file, byte for byte.
# ARGUMENTS: comma-separated; FILE stands for INPUT, WORK for the work folder.
# LOADER (optional): the Wine loader that starts regsvr32 and the program.
#   cmake -DWINE_RUN=... -DREGSVR32=C:\...\regsvr32.exe -DSERVER=Z:\...\harkwave.dll -DPROGRAM=...
#         -DARGUMENTS=... -DINPUT=... -DEXPECTED=... -DWORK=... -P registered_run.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "/" "\\" windows_input "Z:${INPUT}")
string(REPLACE "/" "\\" windows_work "Z:${WORK}")
string(REPLACE "," ";" given "${ARGUMENTS}")
set(arguments "")
foreach(argument IN LISTS given)
  if(argument STREQUAL "FILE")
    list(APPEND arguments "${windows_input}")
  elseif(argument STREQUAL "WORK")
    list(APPEND arguments "${windows_work}")
  else()
    list(APPEND arguments "${argument}")
  endif()
endforeach()

set(wine ${WINE_RUN})
if(LOADER)
  set(wine ${CMAKE_COMMAND} -E env HARKWAVE_WINE_LOADER=${LOADER} ${WINE_RUN})
endif()
execute_process(COMMAND ${wine} ${REGSVR32} /s ${SERVER} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "regsvr32 ${SERVER} exited with ${status}")
endif()
execute_process(COMMAND ${wine} ${PROGRAM} ${arguments}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE run_status)
execute_process(COMMAND ${wine} ${REGSVR32} /u /s ${SERVER} RESULT_VARIABLE status)
if(NOT run_status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${arguments} exited with ${run_status}:\n${errors}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "regsvr32 /u ${SERVER} exited with ${status}")
endif()
string(REPLACE "\r" "" output "${output}")
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  file(WRITE ${WORK}/output.txt "${output}")
  message(FATAL_ERROR "${PROGRAM} ${arguments} printed\n${output}\nexpected (${EXPECTED})\n${expected}")
endif()
