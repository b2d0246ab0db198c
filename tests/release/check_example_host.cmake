# An example host of the SDK built as its README says, from the unpacked
# archives alone (cmake -P; the setup of the wine_<example>_* tests):
#   -DSDK=<the archives unpacked into one folder>
#   -DEXAMPLE=<its folder in SDK/examples>  -DTOOLCHAIN=<its file in SDK/toolchains>
#   -DOPTIONS=<more -D options, separated by |>  -DOUT=<its scratch build folder>
#   -DGENERATOR=...  -DMAKE_PROGRAM=...  -DEXE=<the exe it builds>
#   -DRUNTIME=<the files of SDK/bin it must copy beside the exe, separated by |>
#   [-DTRACED=<a folder>] [-DWITHOUT_HELPER=<a folder>]
# Configures and builds SDK/examples/EXAMPLE with SDK/toolchains/TOOLCHAIN
# and CMAKE_PREFIX_PATH=SDK, and puts the simulated ANTINTERFACE.DLL (from
# SDK/devtools) beside the exe, where the example must have copied the
# RUNTIME files (a 64-bit host: nfcinit64.dll, nfcinit-bridge32.exe and
# nfcinit.dll).  With TRACED, the exe and its runtime files go into that
# folder too, with the tracing ANTINTERFACE.DLL in front of the simulated
# one.  With WITHOUT_HELPER, the exe, its runtime files but the helper and
# the simulated ANTINTERFACE.DLL go into that folder: a 64-bit host's
# folder where the bridge's reason is what the host has to show.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${OUT})
string(REPLACE "|" ";" options "${OPTIONS}")
run("configuring examples/${EXAMPLE}"
    ${CMAKE_COMMAND} -S ${SDK}/examples/${EXAMPLE} -B ${OUT} -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${SDK}/toolchains/${TOOLCHAIN}
    -DCMAKE_PREFIX_PATH=${SDK} -DCMAKE_BUILD_TYPE=Release ${options})
run("building examples/${EXAMPLE}" ${CMAKE_COMMAND} --build ${OUT})
file(COPY ${SDK}/devtools/simulated-antenna/ANTINTERFACE.dll DESTINATION ${OUT})

nfcinit_expect("examples/${EXAMPLE} built no ${EXE}" EXISTS ${OUT}/${EXE})
string(REPLACE "|" ";" runtime "${RUNTIME}")
foreach(file IN LISTS runtime)
  file(SHA256 ${SDK}/bin/${file} shipped)
  set(beside_host "")
  if(EXISTS ${OUT}/${file})
    file(SHA256 ${OUT}/${file} beside_host)
  endif()
  nfcinit_expect("examples/${EXAMPLE} did not copy the SDK's ${file} beside ${EXE}"
                 shipped STREQUAL beside_host)
endforeach()
if(DEFINED TRACED)
  file(REMOVE_RECURSE ${TRACED})
  list(TRANSFORM runtime PREPEND ${OUT}/)
  file(COPY ${OUT}/${EXE} ${runtime} DESTINATION ${TRACED})
  file(COPY_FILE ${SDK}/devtools/trace-proxy/ANTINTERFACE.dll ${TRACED}/ANTINTERFACE.dll)
  file(COPY_FILE ${SDK}/devtools/simulated-antenna/ANTINTERFACE.dll
       ${TRACED}/ANTINTERFACE.orig.dll)
endif()
if(DEFINED WITHOUT_HELPER)
  file(REMOVE_RECURSE ${WITHOUT_HELPER})
  string(REPLACE "|" ";" kept "${RUNTIME}")
  list(REMOVE_ITEM kept nfcinit-bridge32.exe)
  list(TRANSFORM kept PREPEND ${OUT}/)
  file(COPY ${OUT}/${EXE} ${kept} ${SDK}/devtools/simulated-antenna/ANTINTERFACE.dll
       DESTINATION ${WITHOUT_HELPER})
endif()
nfcinit_report("examples/${EXAMPLE}"
               "examples/${EXAMPLE} built with toolchains/${TOOLCHAIN} from ${SDK}")
