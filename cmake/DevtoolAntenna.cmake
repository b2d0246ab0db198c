# A stand-in ANTINTERFACE.DLL shipped in the devtools (MinGW tree): the
# simulated module and the tracer.
#
#   nfcinit_devtool_antenna(<target> FOLDER <devtools folder> VERSION <prefix>
#                           ALIAS_PREFIX <prefix> [EXTRA <export>...]
#                           SOURCES <source>...)
#
# builds <target> as ANTINTERFACE.DLL in <binary dir>/<folder>, its .def
# from nfcinit_antenna_def (ALIAS_PREFIX, EXTRA), its version resource from
# nfcinit_devtool_version (VERSION), stripped as the archive ships it, and
# installs it into devtools/<folder> (component Devtools, and the target
# nfcinit_devtools).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/AntennaDef.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/DevtoolVersion.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/StripDebug.cmake)

function(nfcinit_devtool_antenna target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;VERSION;ALIAS_PREFIX" "EXTRA;SOURCES")
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  nfcinit_antenna_def(${def} ALIAS_PREFIX ${arg_ALIAS_PREFIX} EXTRA ${arg_EXTRA})
  add_library(${target} MODULE ${arg_SOURCES} ${def})
  nfcinit_devtool_version(${target} ${arg_VERSION})
  nfcinit_strip_debug(${target})
  target_compile_options(${target} PRIVATE ${NFCINIT_HOST_WARNINGS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ANTINTERFACE PREFIX "" SUFFIX .dll
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${arg_FOLDER})
  install(FILES $<TARGET_FILE:${target}> DESTINATION devtools/${arg_FOLDER}
          COMPONENT Devtools EXCLUDE_FROM_ALL)
  add_dependencies(nfcinit_devtools ${target})
endfunction()
