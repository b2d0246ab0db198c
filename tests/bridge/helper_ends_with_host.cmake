# The helper never outlives its host (cmake -P, from CTest, under 64-bit
# Wine): the host ends abruptly while the helper is inside a call that never
# returns, so neither the host's unloading nor the helper's own wait between
# calls can end it; the job nfcinit64.dll put it in must.
#   -DWINE=<scripts/wine-run>
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
# Into a file: a helper left over would hold a pipe open, and so this test.
set(said ${CMAKE_CURRENT_BINARY_DIR}/helper_ends_with_host)
execute_process(COMMAND ${WINE} bridge_host_mingw.exe die OUTPUT_FILE ${said}.out
                ERROR_FILE ${said}.err RESULT_VARIABLE code INPUT_FILE /dev/null)
file(READ ${said}.out out)
file(READ ${said}.err err)
nfcinit_expect("the host ended with ${code}, not 7" code EQUAL 7)
if(NOT out MATCHES "^helper ([1-9][0-9]*)\r?\n$")
  nfcinit_fail("the host did not say which helper it had: ${out}")
else()
  set(pid ${CMAKE_MATCH_1})
  execute_process(COMMAND ${WINE} bridge_host_mingw.exe ended:${pid} OUTPUT_VARIABLE out
                  RESULT_VARIABLE code ERROR_VARIABLE err INPUT_FILE /dev/null)
  nfcinit_expect("the helper outlived its host: ${out}" code EQUAL 0 AND out MATCHES " ended")
endif()
nfcinit_report("the helper of a host that ended" DETAILS "--- stdout\n${out}--- stderr\n${err}---")
