# Which host may compile against which header: harkwave.h only where its
# std::vector is the DLL's (mingw-w64, libstdc++ on msvcrt, no debug
# containers), with a message that points elsewhere otherwise; the IDL's
# harkwave_interfaces.h for any host, also one on UCRT.
#   cmake -DCXX=... -DINCLUDE=... -DIDL=... -DWORK=... -P host_headers.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/cpp_host.cpp "#include \"harkwave/harkwave.h\"\nint main() { return sizeof(Segment) > 0 ? 0 : 1; }\n")
file(WRITE ${WORK}/any_host.cpp
     "#include \"harkwave_interfaces.h\"\n"
     "int main() {\n"
     "  IAudioAnalysisResults* r = nullptr;\n"
     "  const IID& id = __uuidof(IAudioAnalysisResults);\n"
     "  return (r == nullptr && id.Data1 == 0x9DEE76FA) ? 0 : 1;\n"
     "}\n")

# The pairs: harkwave.h with the two automation-type headers, the C
# library's header with either; harkwave.h and harkwave_interfaces.h never,
# in either order, each refusing with a message that says so.
file(WRITE ${WORK}/cpp_all.cpp
     "#include \"harkwave/harkwave.h\"\n#include \"harkwave_results.h\"\n#include \"harkwave_automation.h\"\n"
     "#include \"harkwave/analysis.h\"\nint main() { return sizeof(Segment) > 0 ? 0 : 1; }\n")
file(WRITE ${WORK}/any_library.cpp "#include \"harkwave_interfaces.h\"\n#include \"harkwave/analysis.h\"\nint main() { return 0; }\n")
file(WRITE ${WORK}/cpp_then_idl.cpp "#include \"harkwave/harkwave.h\"\n#include \"harkwave_interfaces.h\"\nint main() { return 0; }\n")
file(WRITE ${WORK}/idl_then_cpp.cpp "#include \"harkwave_interfaces.h\"\n#include \"harkwave/harkwave.h\"\nint main() { return 0; }\n")
set(failures "")
# source; extra flags (a comma list); expected: ok, or refused (our message)
foreach(case "cpp_host.cpp;;ok" "cpp_host.cpp;-D_GLIBCXX_DEBUG;refused" "cpp_host.cpp;-D__MSVCRT_VERSION__=0x1400;refused"
             "any_host.cpp;;ok" "any_host.cpp;-D__MSVCRT_VERSION__=0x1400;ok" "cpp_all.cpp;;ok" "any_library.cpp;;ok"
             "cpp_then_idl.cpp;;apart" "idl_then_cpp.cpp;;apart")
  list(GET case 0 source)
  list(GET case 1 flags)
  list(GET case 2 expected)
  string(REPLACE "," ";" flags "${flags}")
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -I${INCLUDE} -I${IDL} ${flags} ${WORK}/${source}
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  set(refused_by_us FALSE)
  if(errors MATCHES "harkwave.h shares std::vector and Segment with harkwave.dll")
    set(refused_by_us TRUE)
  endif()
  set(kept_apart FALSE)
  if(errors MATCHES "declare the same interfaces [(]IAudioAnalysisControl, IAnalysisResultSink[)] and cannot be used together")
    set(kept_apart TRUE)
  endif()
  if(expected STREQUAL "apart" AND (status EQUAL 0 OR NOT kept_apart))
    string(APPEND failures "${source}: not refused with the message (status ${status})\n${errors}\n")
  elseif(expected STREQUAL "ok" AND NOT status EQUAL 0)
    string(APPEND failures "${source} ${flags}: refused\n${errors}\n")
  elseif(expected STREQUAL "refused" AND (status EQUAL 0 OR NOT refused_by_us))
    string(APPEND failures "${source} ${flags}: not refused with the message (status ${status})\n${errors}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
