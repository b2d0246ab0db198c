# Two clean builds of the release's images (nfcinit.dll, nfcinit64.dll and
# nfcinit-bridge32.exe) in one folder give the same bytes (cmake -P).  They
# are configured without NFCINIT_DEVTOOLS, so this also shows that they
# build with the compiler, the linker and the LLVM tools alone.  (A build in another folder differs only in the debug
# record's PDB signature and the time stamp /Brepro derives from it: the
# PDB holds the build's command lines.)
#   -DSOURCE=<source dir>  -DSCRATCH=<scratch dir>
#   -DTOOLCHAIN=<toolchain file>  -DGENERATOR=...  -DMAKE_PROGRAM=...
#   -DCONFIG=<build type>  -DCONFIG_FLAGS=<CMAKE_CXX_FLAGS_<CONFIG> of this build>
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
string(TOUPPER "${CONFIG}" config_upper)

set(images src/nfcinit.dll bridge/nfcinit-bridge32.exe msvc64/bridge/nfcinit64.dll)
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
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target nfcinit nfcinit_bridge32 msvc64
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "building ${build} failed:\n${output}")
  endif()
  foreach(image IN LISTS images)
    file(SHA256 ${build}/${image} hash)
    list(APPEND hashes_${round} ${hash})
  endforeach()
endforeach()

set(found)
foreach(image first second IN ZIP_LISTS images hashes_1 hashes_2)
  get_filename_component(name ${image} NAME)
  nfcinit_expect("two clean builds of ${name} differ: ${first} and ${second}" first STREQUAL second)
  list(APPEND found "${name} ${first}")
endforeach()
list(JOIN found ", " found)
nfcinit_report("reproducible release images" "two clean builds, one SHA-256 each: ${found}")
