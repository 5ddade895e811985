# GoogleTest from Debian's sources, built by this tree for the target platform
# (native, or 32-bit Windows with the -posix mingw-w64 compilers).
set(HARKWAVE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${HARKWAVE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

include(GoogleTest)

# Where the conformance vectors live (inputs and the exact expected outputs).
set(HARKWAVE_CONFORMANCE_DIR ${CMAKE_SOURCE_DIR}/tests/conformance)

if(WIN32 AND CMAKE_CROSSCOMPILING)
  # A new Wine prefix takes longer to start than any test should; make it
  # once, and start its services once, before the tests that need them (the
  # fixture wine); end them, by this prefix alone, after the last.
  add_test(NAME wine-prefix COMMAND ${CMAKE_BINARY_DIR}/wine-services start)
  set_tests_properties(wine-prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
  add_test(NAME wine-services-stop COMMAND ${CMAKE_BINARY_DIR}/wine-services stop)
  set_tests_properties(wine-services-stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endif()

# harkwave_gtest(<name> SOURCES <files...> LIBRARIES <targets...>)
# One GoogleTest program. Natively each test case is its own CTest test; under
# Wine every start costs seconds, so the whole program is one CTest test.
function(harkwave_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    HARKWAVE_CONFORMANCE_DIR="${HARKWAVE_CONFORMANCE_DIR}"
    HARKWAVE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES PROPERTIES TIMEOUT 300)
  endif()
endfunction()
