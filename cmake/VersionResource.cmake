# The version resource of each image the clang-cl trees release
# (nfcinit.dll, nfcinit64.dll, nfcinit-bridge32.exe), from one template and
# the version in include/nfcinit.h:
#
#   nfcinit_version_resource(<target> FILE <file name> TYPE DLL|PROGRAM
#                            DESCRIPTION <text> [VERSION <x.y.z>])
#     Writes <target>.rc into the current binary folder and adds it to
#     <target>'s sources.  VERSION (for a test's image of another release)
#     in place of the project's.
include_guard(GLOBAL)

function(nfcinit_version_resource target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FILE;TYPE;DESCRIPTION;VERSION" "")
  set(NFCINIT_RC_VERSION_TEXT ${PROJECT_VERSION})
  if(arg_VERSION)
    set(NFCINIT_RC_VERSION_TEXT ${arg_VERSION})
  endif()
  string(REPLACE "." "," NFCINIT_RC_VERSION "${NFCINIT_RC_VERSION_TEXT}.0")
  if(arg_TYPE STREQUAL "DLL")
    set(NFCINIT_RC_FILE_TYPE 0x2)
  elseif(arg_TYPE STREQUAL "PROGRAM")
    set(NFCINIT_RC_FILE_TYPE 0x1)
  else()
    message(FATAL_ERROR "nfcinit_version_resource(${target}): TYPE DLL or PROGRAM")
  endif()
  set(NFCINIT_RC_FILE ${arg_FILE})
  get_filename_component(NFCINIT_RC_NAME ${arg_FILE} NAME_WE)
  set(NFCINIT_RC_DESCRIPTION "${arg_DESCRIPTION}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VersionResource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
