# The Wine prefix of the windows tests (cmake -P, run by the nfcinit_wine
# fixture with the Wine environment already set).
#   -DACTION=start  makes the prefix unless it exists, then starts its
#                   wineserver and services so each test starts in
#                   milliseconds instead of seconds
#   -DACTION=stop   ends this prefix's wineserver (and only it)
# Also: -DWINEBOOT=... -DWINESERVER=... -DPREFIX=...
#
# Everything Wine starts here writes to ${PREFIX}.log, never to the test's
# own output: the services outlive this script, and a pipe they held open
# would keep CTest waiting for them.
set(log ${PREFIX}.log)

function(run)
  execute_process(COMMAND ${ARGN} INPUT_FILE /dev/null OUTPUT_FILE ${log} ERROR_FILE ${log}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(READ ${log} text)
    message(FATAL_ERROR "${ARGN} failed (${result}):\n${text}")
  endif()
endfunction()

if(ACTION STREQUAL "stop")
  # Fails harmlessly when the server has already exited.
  execute_process(COMMAND ${WINESERVER} -k)
  return()
endif()

if(NOT EXISTS ${PREFIX}/system.reg)
  message(STATUS "Creating the Wine prefix ${PREFIX}")
  run(${WINEBOOT} --init)
  # The prefix is on disk only once its server has written it out.
  run(${WINESERVER} -w)
  if(NOT EXISTS ${PREFIX}/system.reg)
    message(FATAL_ERROR "wineboot left no ${PREFIX}/system.reg")
  endif()
endif()
# Stays up until the stop step, or 60 s after the last program if the run
# is cut short.
run(${WINESERVER} -p60)
run(${WINEBOOT})
