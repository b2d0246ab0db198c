# One session of nfcinit.exe, three ways (cmake -P, from CTest, under Wine):
#   1. plain:  nfcinit.exe -> nfcinit.dll -> simulated module
#   2. traced: nfcinit.exe -> nfcinit.dll -> tracer -> simulated module
#   3. replayed: as 1, the module answering from the trace 2 wrote
#      (replay=FILE)
#   4. sent again: nfcinit.exe run --from-trace FILE, as 1
# 2 and 3 must print exactly what 1 prints and end alike; 4 must find every
# reply as recorded.  The trace must match EXPECTED_TRACE when given, with
# what varies from run to run masked, and each receive's result as the
# module gives it (the count, or recv-result=N's N).
#   -DWINE=path -DPLAIN=dir -DTRACED=dir -DTRACE_FILE=path
#   -DSETTINGS=text (NFCINIT_SIM) [-DEXPECTED_TRACE=path]
set(failures)

function(run_session folder settings prefix)
  set(ENV{NFCINIT_SIM} "${settings}")
  execute_process(COMMAND ${WINE} nfcinit.exe ${ARGN} WORKING_DIRECTORY ${folder}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code
                  INPUT_FILE /dev/null)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  set(${prefix}_out "${out}" PARENT_SCOPE)
  set(${prefix}_err "${err}" PARENT_SCOPE)
  set(${prefix}_code "${code}" PARENT_SCOPE)
endfunction()

function(expect_same what prefix)
  foreach(part out err code)
    if(NOT "${${prefix}_${part}}" STREQUAL "${plain_${part}}")
      set(failures "${failures}\n${what}: ${part} differs:\n--- plain\n${plain_${part}}\n--- ${what}\n${${prefix}_${part}}"
          PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(windows_trace "Z:${TRACE_FILE}")
file(REMOVE ${TRACE_FILE})
set(ENV{NFCINIT_TRACE_FILE} "${windows_trace}")
run_session(${PLAIN} "${SETTINGS}" plain session)
run_session(${TRACED} "${SETTINGS}" traced session)
expect_same(traced traced)

if(NOT EXISTS ${TRACE_FILE})
  message(FATAL_ERROR "the tracer wrote no trace to ${TRACE_FILE}")
endif()
file(READ ${TRACE_FILE} trace)
string(REPLACE "\r\n" "\n" trace "${trace}")
foreach(header "host [^\n]*\\\\nfcinit.exe\n" "real [^\n]*\\\\ANTINTERFACE.orig.dll\n"
               "date [0-9-]+T[0-9:]+Z\n" "code-page [1-9][0-9]*\n" "tracer [0-9.]+\n")
  if(NOT trace MATCHES "\nheader ${header}")
    list(APPEND failures "the trace has no header line matching \"header ${header}\"")
  endif()
endforeach()
if(DEFINED EXPECTED_TRACE)
  file(READ ${EXPECTED_TRACE} expected)
  if(SETTINGS MATCHES "recv-result=([0-9]+)")
    string(REGEX REPLACE "(\nrecv [^\n]* result=)[0-9]+" "\\1${CMAKE_MATCH_1}" expected
           "${expected}")
  endif()
  foreach(text trace expected)
    string(REGEX REPLACE "( t=| thread=)[0-9]+" "\\1*" ${text} "${${text}}")
    string(REGEX REPLACE "\nheader (date|pid|code-page|host|tracer|real) [^\n]*" "\nheader \\1 *" ${text}
           "${${text}}")
  endforeach()
  if(NOT trace STREQUAL expected)
    file(WRITE ${TRACE_FILE}.masked "${trace}")
    execute_process(COMMAND diff -u ${EXPECTED_TRACE} ${TRACE_FILE}.masked
                    OUTPUT_VARIABLE difference)
    list(APPEND failures "the trace differs from ${EXPECTED_TRACE} (masked):\n${difference}")
  endif()
endif()

set(ENV{NFCINIT_TRACE_FILE} "")
run_session(${PLAIN} "replay=${windows_trace}" replayed session)
expect_same(replayed replayed)

run_session(${PLAIN} "${SETTINGS}" again run --from-trace ${windows_trace})
if(NOT again_code EQUAL 0 OR NOT again_err STREQUAL "")
  list(APPEND failures
       "run --from-trace found replies that differ (exit ${again_code}):\n${again_out}${again_err}")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "session with NFCINIT_SIM=\"${SETTINGS}\":\n${text}")
endif()
