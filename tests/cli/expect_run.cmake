# Runs one program and checks how it ended (cmake -P, from CTest):
#   -DCOMMAND=a|b|c          the command line, words separated by |
#   -DEXIT_CODE=N            the exit code it must end with
#   -DSTDOUT_FILE=path       standard output must equal this file (line
#                            endings aside: Windows programs write CRLF)
#   -DSTDOUT_MASK=re         before that comparison, the first group of each
#                            match becomes * in both (values that vary)
#   -DSTDOUT_REGEX=re        standard output must match
#   -DSTDERR_REGEX=re        standard error must match
#   -DSTDERR_LINES=N         standard error must hold exactly N lines
#   -DABSENT_FILE=path       removed before the run, it must not be there after
# The working directory and environment are the test's own.  On failure it
# prints what the program wrote.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
string(REPLACE "|" ";" command "${COMMAND}")
if(DEFINED ABSENT_FILE)
  file(REMOVE ${ABSENT_FILE})
endif()
execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code
                INPUT_FILE /dev/null)
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")
set(printed "--- stdout\n${out}--- stderr\n${err}---")

nfcinit_expect("exit code ${code}, expected ${EXIT_CODE}" code STREQUAL EXIT_CODE)
if(DEFINED STDOUT_FILE)
  file(READ ${STDOUT_FILE} expected)
  if(DEFINED STDOUT_MASK)
    string(REGEX REPLACE "${STDOUT_MASK}" "\\1*" out "${out}")
    string(REGEX REPLACE "${STDOUT_MASK}" "\\1*" expected "${expected}")
  endif()
  if(NOT out STREQUAL expected)
    string(MD5 run "${COMMAND}")
    set(actual ${CMAKE_CURRENT_BINARY_DIR}/actual-${run}.out)
    file(WRITE ${actual} "${out}")
    execute_process(COMMAND diff -u ${STDOUT_FILE} ${actual} OUTPUT_VARIABLE difference)
    nfcinit_fail("standard output differs from ${STDOUT_FILE}:\n${difference}")
  endif()
endif()
if(DEFINED STDOUT_REGEX AND NOT out MATCHES "${STDOUT_REGEX}")
  nfcinit_fail("standard output does not match ${STDOUT_REGEX}")
endif()
if(DEFINED STDERR_REGEX AND NOT err MATCHES "${STDERR_REGEX}")
  nfcinit_fail("standard error does not match ${STDERR_REGEX}")
endif()
if(DEFINED STDERR_LINES)
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  nfcinit_expect("standard error holds ${lines} lines, expected ${STDERR_LINES}"
                 lines EQUAL STDERR_LINES)
endif()
if(DEFINED ABSENT_FILE AND EXISTS ${ABSENT_FILE})
  nfcinit_fail("${ABSENT_FILE} is there after the run")
endif()
nfcinit_report("${COMMAND}" DETAILS "${printed}")
