# The Wine prefix of the windows tests (cmake -P, run by the nfcinit_wine
# fixture with the Wine environment already set).
#   -DACTION=create  makes the prefix unless it exists
#   -DACTION=stop    ends this prefix's wineserver (and only it)
# Also: -DWINEBOOT=... -DWINESERVER=... -DPREFIX=...
if(ACTION STREQUAL "stop")
  # Fails harmlessly when the server has already exited.
  execute_process(COMMAND ${WINESERVER} -k)
  return()
endif()
if(EXISTS ${PREFIX}/system.reg)
  return()
endif()
message(STATUS "Creating the Wine prefix ${PREFIX}")
execute_process(COMMAND ${WINEBOOT} --init RESULT_VARIABLE booted)
if(NOT booted EQUAL 0)
  message(FATAL_ERROR "wineboot --init failed (${booted})")
endif()
# The prefix is complete only once its server has written everything out.
execute_process(COMMAND ${WINESERVER} -w)
if(NOT EXISTS ${PREFIX}/system.reg)
  message(FATAL_ERROR "wineboot left no ${PREFIX}/system.reg")
endif()
