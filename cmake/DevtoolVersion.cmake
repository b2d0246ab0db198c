# A version resource for a development tool's DLL (MinGW tree, windres):
#
#   nfcinit_devtool_version(<target> <prefix>)
#
# adds to <target> cmake/devtool.rc.in configured with the names
# NFCINIT_<prefix>_INTERNAL_NAME and NFCINIT_<prefix>_DESCRIPTION of
# protocol/devtool_names.h, and the project's version.
include_guard(GLOBAL)

function(nfcinit_devtool_version target prefix)
  string(REPLACE "." "," NFCINIT_RC_VERSION "${PROJECT_VERSION}.0")
  set(DEVTOOL_INTERNAL_NAME NFCINIT_${prefix}_INTERNAL_NAME)
  set(DEVTOOL_DESCRIPTION NFCINIT_${prefix}_DESCRIPTION)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/devtool.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/protocol)
endfunction()
