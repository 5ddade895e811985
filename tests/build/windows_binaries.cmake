# Every Windows program and DLL of the build tree must run on a bare system:
# it may import only the system's own DLLs and the DLLs built here (no libstdc++-6, libgcc_s_*,
# libwinpthread-1 or any other runtime beside them). harkwave.dll must export
# exactly its five entry points, at ordinals 1 to 5.
#   cmake -DOBJDUMP=... -DBINARY_DIR=... -DSERVER=.../harkwave.dll -P windows_binaries.cmake
cmake_minimum_required(VERSION 3.25)

set(system_dlls
    kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll
    msvcrt.dll ws2_32.dll winmm.dll)

file(GLOB_RECURSE binaries ${BINARY_DIR}/*.exe ${BINARY_DIR}/*.dll)
# Not ours: the compiler checks' probes and the Wine prefixes' own files; nor
# the setup program, NSIS's own program around the binaries checked here.
list(FILTER binaries EXCLUDE REGEX "/CMakeFiles/|/wineprefix/|/windows/setup/harkwave-setup[.]exe$")
list(LENGTH binaries count)
if(count EQUAL 0)
  message(FATAL_ERROR "no Windows binaries under ${BINARY_DIR}: build first")
endif()
if(DEFINED SERVER AND NOT EXISTS ${SERVER})
  message(FATAL_ERROR "${SERVER} is missing: build first")
endif()

# A DLL built here may be imported too: it is itself checked below.
set(own_dlls "")
foreach(binary IN LISTS binaries)
  get_filename_component(name ${binary} NAME)
  string(TOLOWER "${name}" name)
  if(name MATCHES "\\.dll$")
    list(APPEND own_dlls ${name})
  endif()
endforeach()

set(failures "")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(APPEND failures "${binary}: objdump failed\n")
    continue()
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" dll_lower)
    if(NOT dll_lower IN_LIST system_dlls AND NOT dll_lower IN_LIST own_dlls AND NOT dll_lower MATCHES "^api-ms-win-")
      string(APPEND failures "${binary} imports ${dll}\n")
    endif()
  endforeach()
endforeach()

if(DEFINED SERVER)
  execute_process(COMMAND ${OBJDUMP} -p ${SERVER} OUTPUT_VARIABLE dump)
  # "Ordinal Base 1", then the name table: "[   0] DllCanUnloadNow" means ordinal base + 0.
  if(NOT dump MATCHES "Export Address Table -- Ordinal Base 1\n")
    string(APPEND failures "${SERVER}: ordinal base is not 1\n")
  endif()
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" table "${dump}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
  set(expected "[0] DllCanUnloadNow;[1] DllGetClassObject;[2] DllMain;[3] DllRegisterServer;[4] DllUnregisterServer")
  set(found "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "\\[ *" "[" entry "${entry}")
    string(STRIP "${entry}" entry)
    list(APPEND found "${entry}")
  endforeach()
  if(NOT found STREQUAL expected)
    string(APPEND failures "${SERVER} exports ${found}\n  instead of ${expected}\n")
  endif()
  string(REGEX MATCH "Export Address Table -- Ordinal Base 1\n(\t[^\n]+\n)+" addresses "${dump}")
  string(REGEX MATCHALL "Export RVA" rvas "${addresses}")
  list(LENGTH rvas address_count)
  if(NOT address_count EQUAL 5)
    string(APPEND failures "${SERVER} has ${address_count} exported addresses, not 5\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${count} Windows binaries import only system DLLs")
