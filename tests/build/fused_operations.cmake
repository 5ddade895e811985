# The engine's library may hold fused multiply-adds only in single precision on
# vectors: the linear-prediction sums, whose rule is exactly one fused step. A
# fused double-precision or scalar operation would round where the steps do not
# (the compiler contracting a * b + c).
# Usage: cmake -DOBJDUMP=... -DLIBRARY=... -P fused_operations.cmake
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "vfn?m(add|sub|addsub|subadd)[0-9]*[a-z][a-z]" fused "${listing}")
set(vector_single 0)
foreach(instruction IN LISTS fused)
  if(instruction MATCHES "ps$")
    math(EXPR vector_single "${vector_single} + 1")
  else()
    message(FATAL_ERROR "${LIBRARY} holds ${instruction}: only the single-precision vector sums may be fused")
  endif()
endforeach()
if(vector_single EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} holds no fused single-precision sums: the AVX2 form is missing")
endif()
message(STATUS "${vector_single} fused single-precision vector operations, nothing else fused")
