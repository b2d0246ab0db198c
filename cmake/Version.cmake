# The version is written once, in include/nfcinit.h; everything the build
# makes (project version, version resource, package version file, archive
# names, the bindings' version lines) reads it from there.  Sets
# NFCINIT_VERSION (major.minor.patch).
#   nfcinit_read_version(<header> <var>): the version of another copy of
#   the header (cmake/GeneratedCopies.cmake checks a tree of its own).
function(nfcinit_read_version header var)
  file(STRINGS ${header} version_lines REGEX "^#define NFCINIT_VERSION_(MAJOR|MINOR|PATCH) ")
  set(version)
  foreach(part MAJOR MINOR PATCH)
    if(NOT "${version_lines}" MATCHES "#define NFCINIT_VERSION_${part} +([0-9]+)")
      message(FATAL_ERROR "${header} has no line #define NFCINIT_VERSION_${part} <number>")
    endif()
    list(APPEND version ${CMAKE_MATCH_1})
  endforeach()
  list(JOIN version "." version)
  set(${var} ${version} PARENT_SCOPE)
endfunction()

get_filename_component(header ${CMAKE_CURRENT_LIST_DIR}/../include/nfcinit.h ABSOLUTE)
nfcinit_read_version(${header} NFCINIT_VERSION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
unset(header)
