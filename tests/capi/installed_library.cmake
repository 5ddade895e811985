# Installs the C library's component into PREFIX, then builds and runs a C
# program against it with nothing but pkg-config's flags, and again through
# CMake's find_package, shared and static.
#   -DBUILD_DIR -DPREFIX -DPKG_CONFIG -DCC -DSOURCE -DSIGNALS -DVERSION
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component libharkwave
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(GLOB_RECURSE pc_files ${PREFIX}/*/harkwave.pc)
list(LENGTH pc_files pc_count)
if(NOT pc_count EQUAL 1 OR NOT EXISTS ${PREFIX}/include/harkwave/analysis.h)
  message(FATAL_ERROR "installed: ${pc_files}; header present: no")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})

macro(pkg_config out)
  execute_process(COMMAND ${PKG_CONFIG} ${ARGN} harkwave OUTPUT_VARIABLE ${out} RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config ${ARGN} harkwave failed")
  endif()
  separate_arguments(${out} UNIX_COMMAND "${${out}}")
endmacro()
pkg_config(cflags --cflags)
pkg_config(libs --libs)
pkg_config(libdir --variable=libdir)
pkg_config(static_libs --libs --static)
file(GLOB sonames ${libdir}/libharkwave.so.[0-9])
if(NOT sonames)
  message(FATAL_ERROR "no libharkwave.so.N in ${libdir}")
endif()

set(expected_file ${SIGNALS}/music-44100-stereo.features.csv)
file(READ ${expected_file} expected)
foreach(form shared static)
  set(program ${PREFIX}/classify-${form})
  if(form STREQUAL "shared")
    set(link ${libs} -Wl,-rpath,${libdir})
  else()
    # Only the archive: the shared library must not be what the linker finds.
    set(link ${libdir}/libharkwave.a ${static_libs})
    list(FILTER link EXCLUDE REGEX "^-lharkwave$")
  endif()
  execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -Wpedantic -Werror ${cflags} ${SOURCE} -o ${program} ${link}
                  RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building against the installed ${form} library failed:\n${errors}")
  endif()
  # The example reads raw PCM: the conformance WAVs have 44-byte headers.
  execute_process(COMMAND tail -c +45 ${SIGNALS}/music-44100-stereo.wav
                  COMMAND ${program} 44100 2
                  OUTPUT_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "the ${form} program's output differs from ${expected_file}:\n${output}")
  endif()
endforeach()

# The same program through find_package(harkwave), shared and static.
set(consumer ${PREFIX}/consumer)
file(MAKE_DIRECTORY ${consumer})
file(WRITE ${consumer}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(harkwave ${VERSION} REQUIRED)
add_executable(classify-shared ${SOURCE})
target_link_libraries(classify-shared PRIVATE harkwave::harkwave)
add_executable(classify-static ${SOURCE})
target_link_libraries(classify-static PRIVATE harkwave::harkwave_static)
")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${consumer} -B ${consumer}/build -DCMAKE_PREFIX_PATH=${PREFIX}
                        -DCMAKE_C_COMPILER=${CC}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${consumer}/build RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "find_package(harkwave) and building against it failed:\n${out}\n${err}")
endif()
foreach(form shared static)
  execute_process(COMMAND tail -c +45 ${SIGNALS}/music-44100-stereo.wav
                  COMMAND ${consumer}/build/classify-${form} 44100 2
                  OUTPUT_VARIABLE output RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "the ${form} program built through find_package differs from ${expected_file}")
  endif()
endforeach()
message(STATUS "installed library: header, pkg-config file, CMake package, shared and static forms work")
