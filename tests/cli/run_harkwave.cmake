# Runs harkwave once (or twice) and checks what it did.
#   HARKWAVE          the program; EMULATOR: what runs it (Wine), may be empty
#   ARGS              its arguments, separated by '|'
#   STDIN_FILE        standard input (a regular file)
#   PIPE_FILE         standard input through a pipe, from this file
#   EXPECT_RC         exit status (default 0)
#   EXPECT_STDOUT_FILE   standard output must equal this file's bytes
#   FIRST_ARGS        a run before: its standard output is what ARGS must print
#   EXPECT_STDOUT     standard output must be exactly this text
#   EXPECT_STDOUT_REGEX  regular expression standard output must match
#   EXPECT_STDOUT_EMPTY  ON: nothing on standard output
#   EXPECT_STDERR     regular expression standard error must match
#   EXPECT_NO_STDERR  ON: nothing on standard error
#   CHECK_FILE, CHECK_FILE_REGEX: a file the run wrote and what it must contain
cmake_minimum_required(VERSION 3.25)

function(run_once args_text out_var err_var rc_var)
  string(REPLACE "|" ";" args "${args_text}")
  set(input_args)
  if(DEFINED STDIN_FILE)
    set(input_args INPUT_FILE ${STDIN_FILE})
  endif()
  if(DEFINED PIPE_FILE)
    execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${PIPE_FILE}
                    COMMAND ${EMULATOR} ${HARKWAVE} ${args}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULTS_VARIABLE rcs)
    list(GET rcs 1 rc)
  else()
    execute_process(COMMAND ${EMULATOR} ${HARKWAVE} ${args} ${input_args}
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
  set(${rc_var} "${rc}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED EXPECT_RC)
  set(EXPECT_RC 0)
endif()

if(DEFINED FIRST_ARGS)
  run_once("${FIRST_ARGS}" expected first_err first_rc)
  if(NOT first_rc EQUAL 0)
    message(FATAL_ERROR "first run (${FIRST_ARGS}) exited ${first_rc}:\n${first_err}")
  endif()
endif()
if(DEFINED EXPECT_STDOUT_FILE)
  file(READ ${EXPECT_STDOUT_FILE} expected)
endif()
if(DEFINED EXPECT_STDOUT)
  set(expected "${EXPECT_STDOUT}")
endif()

run_once("${ARGS}" out err rc)
set(context "harkwave ${ARGS}\nexit status ${rc}\nstderr:\n${err}")

if(NOT "${rc}" STREQUAL "${EXPECT_RC}")
  message(FATAL_ERROR "expected exit status ${EXPECT_RC}\n${context}")
endif()
if(DEFINED expected AND NOT out STREQUAL expected)
  message(FATAL_ERROR "standard output differs\n--- expected:\n${expected}\n--- got:\n${out}\n${context}")
endif()
if(DEFINED EXPECT_STDOUT_REGEX AND NOT out MATCHES "${EXPECT_STDOUT_REGEX}")
  message(FATAL_ERROR "standard output does not match '${EXPECT_STDOUT_REGEX}':\n${out}\n${context}")
endif()
if(EXPECT_STDOUT_EMPTY AND NOT out STREQUAL "")
  message(FATAL_ERROR "expected nothing on standard output, got:\n${out}\n${context}")
endif()
if(DEFINED EXPECT_STDERR AND NOT err MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "standard error does not match '${EXPECT_STDERR}'\n${context}")
endif()
if(EXPECT_NO_STDERR AND NOT err STREQUAL "")
  message(FATAL_ERROR "expected nothing on standard error\n${context}")
endif()
if(DEFINED CHECK_FILE)
  if(NOT EXISTS ${CHECK_FILE})
    message(FATAL_ERROR "${CHECK_FILE} was not written\n${context}")
  endif()
  file(READ ${CHECK_FILE} written)
  if(NOT written MATCHES "${CHECK_FILE_REGEX}")
    message(FATAL_ERROR "${CHECK_FILE} does not match '${CHECK_FILE_REGEX}':\n${written}")
  endif()
endif()
