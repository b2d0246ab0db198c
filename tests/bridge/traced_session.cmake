# One session of a 64-bit host through the bridge, with the tracing
# ANTINTERFACE.DLL in front of the simulated one beside the helper (cmake -P,
# from CTest, under 64-bit Wine): the host must end with EXIT_CODE, and the
# trace that the tracer wrote inside nfcinit-bridge32.exe must be
# EXPECTED_TRACE (tests/tracer/session-through-tracer.trace: the frames of
# tests/cli/session.trace), with what varies from run to run masked as
# tests/tracer/through_tracer.cmake masks it.
#   -DCOMMAND=a|b|c  -DEXIT_CODE=N  -DTRACE_FILE=<path>  -DEXPECTED_TRACE=<path>
#   [-DSTDOUT_REGEX=re]  [-DTRACED_IN=<program>: the process the tracer runs
#   in, nfcinit-bridge32.exe unless told]
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
string(REPLACE "|" ";" command "${COMMAND}")
file(REMOVE ${TRACE_FILE})
set(ENV{NFCINIT_TRACE_FILE} "Z:${TRACE_FILE}")
set(ENV{NFCINIT_SIM} "")
execute_process(COMMAND ${command} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code
                INPUT_FILE /dev/null)
string(REPLACE "\r\n" "\n" out "${out}")
nfcinit_expect("exit code ${code}, expected ${EXIT_CODE}" code STREQUAL EXIT_CODE)
if(DEFINED STDOUT_REGEX)
  nfcinit_expect("standard output does not match ${STDOUT_REGEX}" out MATCHES "${STDOUT_REGEX}")
endif()

if(NOT EXISTS ${TRACE_FILE})
  nfcinit_fail("the tracer in the helper wrote no trace to ${TRACE_FILE}")
else()
  file(READ ${TRACE_FILE} trace)
  file(READ ${EXPECTED_TRACE} expected)
  string(REPLACE "\r\n" "\n" trace "${trace}")
  if(NOT DEFINED TRACED_IN)
    set(TRACED_IN nfcinit-bridge32.exe)
  endif()
  nfcinit_expect("the trace names another host than ${TRACED_IN}"
                 trace MATCHES "\nheader host [^\n]*${TRACED_IN}\n")
  foreach(text trace expected)
    string(REGEX REPLACE "( t=| thread=)[0-9]+" "\\1*" ${text} "${${text}}")
    string(REGEX REPLACE "\nheader (date|pid|code-page|host|tracer|real) [^\n]*" "\nheader \\1 *" ${text}
           "${${text}}")
  endforeach()
  if(NOT trace STREQUAL expected)
    file(WRITE ${TRACE_FILE}.masked "${trace}")
    execute_process(COMMAND diff -u ${EXPECTED_TRACE} ${TRACE_FILE}.masked
                    OUTPUT_VARIABLE difference)
    nfcinit_fail("the trace differs from ${EXPECTED_TRACE} (masked):\n${difference}")
  endif()
endif()
nfcinit_report("${COMMAND}" DETAILS "--- stdout\n${out}--- stderr\n${err}---")
