# GoogleTest for the test programs of every tree: Debian's libgtest-dev
# natively; in the MinGW trees built from Debian's sources (package
# googletest, /usr/src/googletest) with the tree's own compiler, its
# programs then run under Wine (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR).
include_guard(GLOBAL)
if(NFCINIT_TREE MATCHES "^mingw")
  find_path(NFCINIT_GOOGLETEST_SOURCE googletest/CMakeLists.txt PATHS /usr/src/googletest
            NO_CMAKE_FIND_ROOT_PATH REQUIRED DOC "GoogleTest's sources (Debian: googletest)")
  set(gtest_disable_pthreads ON CACHE BOOL "Windows threads, not pthreads" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "Only gtest is needed" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "Nothing of it is installed" FORCE)
  add_subdirectory(${NFCINIT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# nfcinit_discover_tests(<target> [<gtest_discover_tests options>...])
#   gtest_discover_tests; for a Windows program the listing runs under Wine
#   when CTest starts (not at build time: building needs no Wine), with time
#   for a first run to make the Wine prefix.
function(nfcinit_discover_tests target)
  if(NFCINIT_TREE MATCHES "^mingw")
    gtest_discover_tests(${target} ${ARGN} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  else()
    gtest_discover_tests(${target} ${ARGN})
  endif()
endfunction()
