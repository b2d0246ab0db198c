# What find_package(nfcinit <version>) accepts, read from the version file
# of the unpacked SDK (cmake -P):  -DSDK=<the archives unpacked into one folder>
# The same major version, at most the installed one, for a 32-bit or a
# 64-bit project (which gets nfcinit64.dll).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Version.cmake)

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
set(version_file ${SDK}/lib/cmake/nfcinit/nfcinitConfigVersion.cmake)
nfcinit_expect("the SDK has no ${version_file}" EXISTS ${version_file})
nfcinit_report("${version_file}")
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
nfcinit_report("${version_file}" "${version_file} accepts what it should, and only that")
