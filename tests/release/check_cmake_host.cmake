# examples/cmake-host, built from the installed package alone (cmake -P;
# the setup of the wine_cmake_host_* and wine_cmake_host64_* tests):
#   -DBUILD=<this build>  -DPREFIX=<scratch install prefix>
#   -DEXAMPLE=<examples/cmake-host>  -DOUT=<its scratch build folder>
#   -DTOOLCHAIN=...  -DGENERATOR=...  -DMAKE_PROGRAM=...  -DCONFIG=<build type>
#   -DRUNTIME=<the files of bin/ the package must copy beside the exe>
#   [-DTRACED=<folder>]
# Installs every component into PREFIX, checks the package's version file,
# configures and builds the example against PREFIX with the toolchain given
# (32-bit or 64-bit), and puts the simulated ANTINTERFACE.DLL (from
# devtools/) beside its exe; with TRACED, the exe and its runtime files also
# in that folder, with the tracing ANTINTERFACE.DLL in front of the
# simulated one.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Version.cmake)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${OUT})
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX})
run("cmake --install --component Devtools"
    ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component Devtools)

# What find_package(nfcinit <version>) accepts: the same major version, at
# most the installed one, for a 32-bit or a 64-bit project.
string(REGEX MATCH "^[0-9]+" major ${NFCINIT_VERSION})
math(EXPR next_major "${major} + 1")
math(EXPR previous_major "${major} - 1")
set(requests
  # requested           pointer size  compatible  exact
  "${major}.0"          4             TRUE        FALSE
  "${NFCINIT_VERSION}"  4             TRUE        TRUE
  "${next_major}.0"     4             FALSE       FALSE
  "${previous_major}.9" 4             FALSE       FALSE
  "${major}.0"          8             TRUE        FALSE
  "${next_major}.0"     8             FALSE       FALSE)
set(version_file ${PREFIX}/lib/cmake/nfcinit/nfcinitConfigVersion.cmake)
while(requests)
  list(POP_FRONT requests PACKAGE_FIND_VERSION CMAKE_SIZEOF_VOID_P compatible exact)
  string(REPLACE "." ";" parts ${PACKAGE_FIND_VERSION})
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
  set(PACKAGE_VERSION_EXACT FALSE)
  set(PACKAGE_VERSION_UNSUITABLE FALSE)
  include(${version_file})
  if(PACKAGE_VERSION_UNSUITABLE)
    set(PACKAGE_VERSION_COMPATIBLE FALSE)
  endif()
  string(CONCAT what "nfcinit ${PACKAGE_VERSION} asked for ${PACKAGE_FIND_VERSION} with "
         "${CMAKE_SIZEOF_VOID_P}-byte pointers: compatible ${PACKAGE_VERSION_COMPATIBLE}, "
         "exact ${PACKAGE_VERSION_EXACT}, expected ${compatible}, ${exact}")
  nfcinit_expect("${what}" PACKAGE_VERSION_COMPATIBLE STREQUAL compatible
                 AND PACKAGE_VERSION_EXACT STREQUAL exact)
endwhile()
nfcinit_report("${version_file}")

run("configuring examples/cmake-host"
    ${CMAKE_COMMAND} -S ${EXAMPLE} -B ${OUT} -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=${CONFIG} -DCMAKE_PREFIX_PATH=${PREFIX}
    -DHOST_WITHOUT_CRT=ON)
run("building examples/cmake-host" ${CMAKE_COMMAND} --build ${OUT})
file(COPY ${PREFIX}/devtools/simulated-antenna/ANTINTERFACE.dll DESTINATION ${OUT})

foreach(file IN LISTS RUNTIME)
  file(SHA256 ${PREFIX}/bin/${file} installed)
  set(beside_host "")
  if(EXISTS ${OUT}/${file})
    file(SHA256 ${OUT}/${file} beside_host)
  endif()
  nfcinit_expect("the example did not copy the installed ${file} beside cmake_host.exe"
                 installed STREQUAL beside_host)
endforeach()
if(DEFINED TRACED)
  file(REMOVE_RECURSE ${TRACED})
  list(TRANSFORM RUNTIME PREPEND ${OUT}/)
  file(COPY ${OUT}/cmake_host.exe ${RUNTIME} DESTINATION ${TRACED})
  file(COPY_FILE ${PREFIX}/devtools/trace-proxy/ANTINTERFACE.dll ${TRACED}/ANTINTERFACE.dll)
  file(COPY_FILE ${PREFIX}/devtools/simulated-antenna/ANTINTERFACE.dll
       ${TRACED}/ANTINTERFACE.orig.dll)
endif()
nfcinit_report("examples/cmake-host" "examples/cmake-host built against ${PREFIX}")
