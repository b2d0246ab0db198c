# The version is written once, in include/nfcinit.h; everything the build
# makes (project version, version resource, package version file, archive
# names, the bindings' version lines) reads it from there.  Sets
# NFCINIT_VERSION (major.minor.patch).
get_filename_component(_nfcinit_header ${CMAKE_CURRENT_LIST_DIR}/../include/nfcinit.h ABSOLUTE)
file(STRINGS ${_nfcinit_header} _nfcinit_lines
     REGEX "^#define NFCINIT_VERSION_(MAJOR|MINOR|PATCH) ")
set(NFCINIT_VERSION)
foreach(_nfcinit_part MAJOR MINOR PATCH)
  if(NOT "${_nfcinit_lines}" MATCHES "#define NFCINIT_VERSION_${_nfcinit_part} +([0-9]+)")
    message(FATAL_ERROR
            "${_nfcinit_header} has no line #define NFCINIT_VERSION_${_nfcinit_part} <number>")
  endif()
  list(APPEND NFCINIT_VERSION ${CMAKE_MATCH_1})
endforeach()
list(JOIN NFCINIT_VERSION "." NFCINIT_VERSION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_nfcinit_header})
unset(_nfcinit_header)
unset(_nfcinit_lines)
unset(_nfcinit_part)
