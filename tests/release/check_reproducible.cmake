# Two clean builds of nfcinit.dll in one folder give the same bytes
# (cmake -P).  They are configured without NFCINIT_DEVTOOLS, so this also
# shows that the DLL builds with the compiler, the linker and the LLVM
# tools alone.  (A build in another folder differs only in the debug
# record's PDB signature and the time stamp /Brepro derives from it: the
# PDB holds the build's command lines.)
#   -DSOURCE=<source dir>  -DSCRATCH=<scratch dir>
#   -DTOOLCHAIN=<toolchain file>  -DGENERATOR=...  -DMAKE_PROGRAM=...
#   -DCONFIG=<build type>  -DCONFIG_FLAGS=<CMAKE_CXX_FLAGS_<CONFIG> of this build>
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
string(TOUPPER "${CONFIG}" config_upper)

set(hashes)
set(build ${SCRATCH}/build)
foreach(round 1 2)
  file(REMOVE_RECURSE ${build})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${build} -G ${GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
            -DCMAKE_BUILD_TYPE=${CONFIG} "-DCMAKE_CXX_FLAGS_${config_upper}=${CONFIG_FLAGS}"
            -DNFCINIT_DEVTOOLS=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring ${build} failed:\n${output}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target nfcinit
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "building ${build} failed:\n${output}")
  endif()
  file(SHA256 ${build}/src/nfcinit.dll hash)
  list(APPEND hashes ${hash})
endforeach()

list(GET hashes 0 first)
list(GET hashes 1 second)
nfcinit_expect("two clean builds differ: ${first} and ${second}" first STREQUAL second)
nfcinit_report("reproducible nfcinit.dll" "two clean builds of nfcinit.dll, one SHA-256: ${first}")
