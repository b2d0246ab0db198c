# cmake --install of the windows build, by component (cmake -P):
#   -DBUILD=<build dir>  -DPREFIX=<scratch dir>  -DCONFIG=<build type>
#   -DDLL=... -DIMPLIB=... -DPDB=...  the built files, to compare with:
#   -DHELPER=... -DDLL64=... -DIMPLIB64=... -DPDB64=...  nfcinit.dll's, the
#                                     bridge's (docs/bridge.md)
#   -DDEVTOOLS=ON|OFF                 whether the build has them
# A plain install gives exactly the Runtime, Development and Symbols files
# (install_layout.cmake); the Devtools component adds its own, under
# devtools/ only, with the stand-in ANTINTERFACE.DLL's warning beside it.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
string(TOLOWER "${CONFIG}" CONFIG)
include(${CMAKE_CURRENT_LIST_DIR}/install_layout.cmake)

# install_into(<dir> <files-var> [<cmake --install option>...])
function(install_into dir files_var)
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${dir} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD} ${ARGN} failed")
  endif()
  file(GLOB_RECURSE files RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  set(${files_var} "${files}" PARENT_SCOPE)
endfunction()

install_into(${PREFIX}/plain plain)
layout_files(expected ${layout_plain_install})
expect_files("a plain cmake --install" plain expected)
foreach(built installed IN ZIP_LISTS "DLL;IMPLIB;PDB;HELPER;DLL64;IMPLIB64;PDB64"
    "bin/nfcinit.dll;lib/nfcinit.lib;bin/nfcinit.pdb;bin/nfcinit-bridge32.exe;bin/nfcinit64.dll;lib/nfcinit64.lib;bin/nfcinit64.pdb")
  if(EXISTS ${PREFIX}/plain/${installed})
    file(SHA256 ${PREFIX}/plain/${installed} installed_hash)
    file(SHA256 ${${built}} built_hash)
    nfcinit_expect("${installed} differs from ${${built}}" installed_hash STREQUAL built_hash)
  endif()
endforeach()

set(all_files ${plain})
if(DEVTOOLS)
  install_into(${PREFIX}/devtools devtools --component Devtools)
  layout_files(expected Devtools)
  expect_files("cmake --install --component Devtools" devtools expected)
  list(APPEND all_files ${devtools})
  set(note ${PREFIX}/devtools/devtools/simulated-antenna/README.txt)
  if(EXISTS ${note})
    file(READ ${note} text)
    nfcinit_expect("${note} does not warn against deploying the stand-in"
                   text MATCHES "DO NOT DEPLOY")
  endif()
endif()
# Whatever the component, an ANTINTERFACE.DLL never lands where a host
# would load it from.
set(antennas ${all_files})
list(FILTER antennas INCLUDE REGEX "(^|/)[Aa][Nn][Tt][Ii][Nn][Tt][Ee][Rr][Ff][Aa][Cc][Ee]\\.[Dd][Ll][Ll]$")
list(FILTER antennas EXCLUDE REGEX "^devtools/")
nfcinit_expect("an antenna interface is installed outside devtools/: ${antennas}" NOT antennas)

nfcinit_report("install layout under ${PREFIX}" "installed, by component:\n  ${all_files}")
