# nfcinit_write_exports_header(<def-file> <header>)
#   Writes a C/C++ header that lists the exports of <def-file> (the six
#   operations of nfcinit.dll and their ordinals), so that test hosts and
#   tools bind to what the .def says instead of a copy of it:
#
#     NFCINIT_EXPORTS(X)    X(Find_Target, "?Find_Target@@...", 1) ... for
#                           every export, in the order of the .def
#     NFCINIT_EXPORT_COUNT  how many there are
#
#   Runs at configure time and again whenever <def-file> changes (it is a
#   configure dependency); the header is rewritten only when its text
#   changes, so nothing rebuilds for nothing.  Every export must be an
#   MSVC-decorated C++ function name ("?Name@@...") with an ordinal.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ExportsDef.cmake)

function(nfcinit_write_exports_header def header)
  nfcinit_read_exports_def(${def} names ordinals)
  if(NOT names)
    message(FATAL_ERROR "${def} exports nothing")
  endif()
  set(rows "")
  set(count 0)
  foreach(name ordinal IN ZIP_LISTS names ordinals)
    if(NOT name MATCHES "^\\?([A-Za-z_][A-Za-z0-9_]*)@@[A-Za-z0-9_@$?]+$")
      message(FATAL_ERROR "${def}: ${name} is not an MSVC-decorated C++ function name")
    endif()
    set(plain ${CMAKE_MATCH_1})
    if(ordinal STREQUAL "")
      message(FATAL_ERROR "${def}: ${name} has no ordinal; every export needs a fixed one")
    endif()
    string(APPEND rows "  X(${plain}, \"${name}\", ${ordinal}) \\\n")
    math(EXPR count "${count} + 1")
  endforeach()
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${def})
  set(text "/* Generated from ${shown} at configure time by cmake/ExportsHeader.cmake.\n")
  string(APPEND text " * Do not edit: change the .def. */\n")
  string(APPEND text "#ifndef NFCINIT_EXPORTS_H\n#define NFCINIT_EXPORTS_H\n\n")
  string(APPEND text "/* X(name, decorated name, ordinal) for each export, in .def order. */\n")
  string(APPEND text "#define NFCINIT_EXPORTS(X) \\\n${rows}\n")
  string(APPEND text "#define NFCINIT_EXPORT_COUNT ${count}\n\n#endif\n")
  file(WRITE ${header}.new "${text}")
  file(COPY_FILE ${header}.new ${header} ONLY_IF_DIFFERENT)
  file(REMOVE ${header}.new)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
endfunction()
