# The kit builds its C and C++ sample hosts from its own folder with the
# commands its README gives, and those hosts and the sample scripts, run with
# the kit's own harkwave.dll registered, print the engine's report. Nothing in
# the kit but its debug files names the build machine's folders.
#   cmake -DBINARY_DIR=... -DTOOL_PREFIX=x86_64-w64-mingw32- -DWINE_RUN=... -DREGSVR32=... -DCSCRIPT=...
#         [-DLOADER=...] -DINPUT=x.wav -DEXPECTED=x.report.csv -DSOURCE_DIR=... -DWORK=... -P kit_readme.cmake
cmake_minimum_required(VERSION 3.25)
set(kit ${WORK}/kit)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --component harkwave-windows --prefix ${kit}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing the kit failed:\n${errors}")
endif()

# No build folder in any file of the kit, binaries included (the debug
# files name the sources, as they should).
file(GLOB_RECURSE files ${kit}/*)
list(FILTER files EXCLUDE REGEX "[.]debug$")
foreach(path IN LISTS files)
  file(STRINGS ${path} hits REGEX "${BINARY_DIR}|${SOURCE_DIR}")
  if(hits)
    message(FATAL_ERROR "${path} names a folder of the build machine:\n${hits}")
  endif()
endforeach()

# The README's build commands: its indented lines that start with the
# compiler, for this kit's bitness.
file(STRINGS ${kit}/README.md lines REGEX "^    x86_64-w64-mingw32-")
list(LENGTH lines count)
if(count LESS 3)
  message(FATAL_ERROR "the kit's README gives ${count} build commands, not the C and the C++ host's")
endif()
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  string(REPLACE "x86_64-w64-mingw32-" "${TOOL_PREFIX}" line "${line}")
  separate_arguments(command UNIX_COMMAND "${line}")
  execute_process(COMMAND ${command} WORKING_DIRECTORY ${kit} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the README's command failed in the kit:\n${line}\n${errors}")
  endif()
endforeach()

set(wine ${WINE_RUN})
if(LOADER)
  set(wine ${CMAKE_COMMAND} -E env HARKWAVE_WINE_LOADER=${LOADER} ${WINE_RUN})
endif()
string(REPLACE "/" "\\" server "Z:${kit}/bin/harkwave.dll")
string(REPLACE "/" "\\" input "Z:${INPUT}")
string(REPLACE "/" "\\" samples "Z:${kit}/samples")
execute_process(COMMAND ${wine} ${REGSVR32} /s ${server} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "regsvr32 ${server} exited with ${status}")
endif()
file(READ ${EXPECTED} expected)
set(failures "")
foreach(run "${kit}/host-c.exe" "${kit}/host-cpp.exe" "${CSCRIPT};//nologo;${samples}\\analyse.vbs"
            "${CSCRIPT};//nologo;${samples}\\analyse.js")
  execute_process(COMMAND ${wine} ${run} ${input} WORKING_DIRECTORY ${WORK}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  string(REPLACE "\r" "" output "${output}")
  if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    string(APPEND failures "${run} exited with ${status}, printed\n${output}\n${errors}\n")
  endif()
endforeach()
execute_process(COMMAND ${wine} ${REGSVR32} /u /s ${server})
if(failures)
  message(FATAL_ERROR "${failures}expected\n${expected}")
endif()
