# Installs the build into a staging folder (DESTDIR) with a prefix of its own
# and checks that every file landed below that prefix, that the program and
# its man page are there, and that the installed program runs.
#   BUILD_DIR: the build tree; STAGE: a scratch folder; VAMP: 1 when the
#   Vamp plugin is built; DECODING: ON when the build decodes with FFmpeg's
#   libraries
cmake_minimum_required(VERSION 3.25)

set(prefix /opt/harkwave-install-test)
file(REMOVE_RECURSE ${STAGE})
set(ENV{DESTDIR} ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false ${STAGE}/*)
if(NOT installed)
  message(FATAL_ERROR "nothing was installed")
endif()
foreach(path IN LISTS installed)
  string(FIND "${path}" "${STAGE}${prefix}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "installed outside the prefix: ${path}")
  endif()
endforeach()
foreach(required bin/harkwave share/man/man1/harkwave.1 share/harkwave/harkwave-sample.wav)
  if(NOT EXISTS ${STAGE}${prefix}/${required})
    message(FATAL_ERROR "not installed: ${prefix}/${required}\ninstalled: ${installed}")
  endif()
endforeach()

# The Vamp plugin, where it is built, goes into PREFIX/lib/vamp with its
# category and description files, and a host finds it there.
if(VAMP)
  foreach(required lib/vamp/harkwave.so lib/vamp/harkwave.cat lib/vamp/harkwave.n3)
    if(NOT EXISTS ${STAGE}${prefix}/${required})
      message(FATAL_ERROR "not installed: ${prefix}/${required}\ninstalled: ${installed}")
    endif()
  endforeach()
  find_program(VAMP_HOST vamp-simple-host)
  if(VAMP_HOST)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env VAMP_PATH=${STAGE}${prefix}/lib/vamp ${VAMP_HOST} --list-ids
                    OUTPUT_VARIABLE ids RESULT_VARIABLE rc)
    if(NOT ids MATCHES "vamp:harkwave:classes")
      message(FATAL_ERROR "vamp-simple-host does not find the installed plugin (${rc}): ${ids}")
    endif()
  endif()
endif()

execute_process(COMMAND ${STAGE}${prefix}/bin/harkwave --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^harkwave [0-9]")
  message(FATAL_ERROR "the installed program does not run: ${rc} ${version}")
endif()

# FFmpeg's libraries come with the decoding module, and only for an input that
# needs it: a WAV input maps none of them; another input opens the module the
# prefix holds (found from the program's own folder, wherever the prefix
# went), and the libraries with it.
file(GLOB module ${STAGE}${prefix}/lib*/harkwave/harkwave-ffmpeg.so)
if(DECODING AND NOT module)
  message(FATAL_ERROR "a build that decodes installed no decoding module:\n${installed}")
endif()
if(DECODING AND CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  set(program ${STAGE}${prefix}/bin/harkwave)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ${program} features --quiet
                          ${STAGE}${prefix}/share/harkwave/harkwave-sample.wav
                  OUTPUT_QUIET ERROR_VARIABLE loaded RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR loaded MATCHES "libav|libswresample|harkwave-ffmpeg")
    string(REGEX MATCHALL "file=[^ ]*(libav|libsw|harkwave-ffmpeg)[^ ]*" names "${loaded}")
    message(FATAL_ERROR "a WAV input loaded FFmpeg's libraries (${rc}): ${names}")
  endif()
  file(WRITE ${STAGE}/not-audio.txt "no sound in here\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ${program} features ${STAGE}/not-audio.txt
                  OUTPUT_QUIET ERROR_VARIABLE loaded RESULT_VARIABLE rc)
  if(NOT loaded MATCHES "file=${STAGE}${prefix}/[^ ]*harkwave-ffmpeg\\.so" OR NOT loaded MATCHES "libavformat")
    message(FATAL_ERROR "a text input did not open the installed decoding module ${module} (${rc})")
  endif()
endif()

# The installed program finds the installed sample, from any folder: run
# elsewhere without a file, it analyses that one (its name says which).
set(installed_sample "${STAGE}${prefix}/bin/../share/harkwave/harkwave-sample.wav")
execute_process(COMMAND ${STAGE}${prefix}/bin/harkwave analyze WORKING_DIRECTORY ${STAGE}
                OUTPUT_VARIABLE summary ERROR_VARIABLE err RESULT_VARIABLE rc)
string(FIND "${summary}" "${installed_sample}: 44100 Hz, stereo, 26.00 s of audio" at)
if(NOT rc EQUAL 0 OR NOT at EQUAL 0)
  message(FATAL_ERROR "the installed program does not analyse its installed sample (${rc}):\n${summary}${err}")
endif()

# The man page reads without a warning where groff is there to read it.
find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${STAGE}${prefix}/share/man/man1/harkwave.1
                  ERROR_VARIABLE warnings RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff finds fault with the man page:\n${warnings}")
  endif()
endif()
file(REMOVE_RECURSE ${STAGE})
