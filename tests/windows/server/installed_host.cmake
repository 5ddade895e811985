# The installed kit for Windows hosts is complete: a C host built from the
# installed headers and identifier files alone, against the installed
# harkwave.dll, prints the engine's report for a signal; a C++ host of the
# DLL's own runtime compiles against the installed harkwave.h.
#   cmake -DBINARY_DIR=... -DCC=... -DCXX=... -DWINE_RUN=... -DSOURCE=c_host.c -DINPUT=x.wav
#         -DEXPECTED=x.report.csv -DWORK=... -P installed_host.cmake
cmake_minimum_required(VERSION 3.25)
set(kit ${WORK}/kit)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --component harkwave-windows --prefix ${kit}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing the component failed:\n${errors}")
endif()
set(headers ${kit}/include/harkwave)
execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror -municode -I${headers} ${SOURCE}
                        ${headers}/harkwave_interfaces_i.c ${headers}/harkwave_results_i.c -static-libgcc
                        -lstrmiids -lole32 -loleaut32 -luuid -o ${WORK}/c_host.exe
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the C host does not build from the installed kit:\n${errors}")
endif()
file(WRITE ${WORK}/cpp_host.cpp "#include <harkwave/harkwave.h>\n#include <harkwave/harkwave_results.h>\nint main() { return 0; }\n")
execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -I${kit}/include -I${headers} ${WORK}/cpp_host.cpp
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a C++ host does not compile against the installed harkwave.h:\n${errors}")
endif()
string(REPLACE "/" "\\" server "Z:${kit}/bin/harkwave.dll")
string(REPLACE "/" "\\" input "Z:${INPUT}")
execute_process(COMMAND ${WINE_RUN} ${WORK}/c_host.exe ${server} ${input}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "the installed C host exited with ${status}:\n${errors}\nprinted\n${output}\nexpected\n${expected}")
endif()
