# Flags shared by every target of both builds.
#
# -ffp-contract=off: no fused multiply-add may merge a product and a sum; every
#   rounding the engine performs is part of its results.
# 32-bit Windows: SSE2 arithmetic instead of x87, whose excess precision would
#   change the Hamming weights and everything after them.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                    -ffp-contract=off)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i[3-6]86" OR (WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4))
  add_compile_options(-msse2 -mfpmath=sse)
endif()
if(WIN32)
  # Only system DLLs at run time: the C++ runtime, libgcc and winpthread go in statically.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

if(HARKWAVE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
