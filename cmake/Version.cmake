# The version is written once, in include/nfcinit.h; everything the build
# makes (project version, version resource, package version file, archive
# names) reads it from there.  Sets NFCINIT_VERSION (major.minor.patch).
get_filename_component(header ${CMAKE_CURRENT_LIST_DIR}/../include/nfcinit.h ABSOLUTE)
file(STRINGS ${header} version_lines REGEX "^#define NFCINIT_VERSION_(MAJOR|MINOR|PATCH) ")
set(NFCINIT_VERSION)
foreach(part MAJOR MINOR PATCH)
  if(NOT "${version_lines}" MATCHES "#define NFCINIT_VERSION_${part} +([0-9]+)")
    message(FATAL_ERROR "${header} has no line #define NFCINIT_VERSION_${part} <number>")
  endif()
  list(APPEND NFCINIT_VERSION ${CMAKE_MATCH_1})
endforeach()
list(JOIN NFCINIT_VERSION "." NFCINIT_VERSION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
unset(header)
unset(version_lines)
