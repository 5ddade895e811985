# Writes the same speech in the encodings that only the system's decoders
# read: A-law and mu-law WAV (sox) and MP3 (ffmpeg).
#   cmake -DSOX=... -DFFMPEG=... -DSIGNAL=x.wav -DOUTPUT=dir -P encode_inputs.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${OUTPUT})
foreach(step "${SOX};${SIGNAL};-e;a-law;${OUTPUT}/a-law.wav"
             "${SOX};${SIGNAL};-e;u-law;${OUTPUT}/mu-law.wav"
             "${FFMPEG};-nostdin;-loglevel;error;-y;-i;${SIGNAL};-c:a;libmp3lame;-b:a;128k;${OUTPUT}/speech.mp3")
  execute_process(COMMAND ${step} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${step} failed: ${errors}")
  endif()
endforeach()
