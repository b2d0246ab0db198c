# Checks the files that users read (docs, bindings, public headers) against
# the exports of nfcinit.dll as src/nfcinit.def gives them (cmake -P):
#   cmake -DDEF=src/nfcinit.def "-DFILES=README.md;docs/binding.md" -P CheckNamesAgainstDef.cmake
#
# Each file must show every export's decorated name (?Find_Target@@...),
# and may show no other decoration of the same operation.  Where a number
# stands right next to a decorated name on its line, with only spaces and
# punctuation between, it is read as that export's ordinal and must be the
# .def's: after the name (`{"?DSL_REQ@@YGHH@Z", 4}`, `?DSL_REQ@@YGHH@Z @4`,
# `| ?DSL_REQ@@YGHH@Z | 4 |`), or else before it (`| 4 | ?DSL_REQ@@YGHH@Z |`,
# `4  ?DSL_REQ@@YGHH@Z`).  Decorated names of anything else (Ant_Send, ...)
# are left alone.  Fails with one line per disagreement, as file:line.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ExportsDef.cmake)

if(NOT DEF OR NOT FILES)
  message(FATAL_ERROR "usage: cmake -DDEF=<nfcinit.def> -DFILES=<file;...> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

nfcinit_read_exports_def(${DEF} def_names def_ordinals)
set(plains)
foreach(name IN LISTS def_names)
  if(NOT name MATCHES "^\\?([A-Za-z_][A-Za-z0-9_]*)@@")
    message(FATAL_ERROR "${DEF}: ${name} is not a decorated C++ function name")
  endif()
  list(APPEND plains ${CMAKE_MATCH_1})
endforeach()

set(decorated_pattern "\\?[A-Za-z_][A-Za-z0-9_]*@@[A-Za-z0-9_@$?]*")
# What may stand between a name and its ordinal.
set(gap "[] \t|`'\",{}()[:=@]*")

set(errors)
foreach(file IN LISTS FILES)
  if(NOT EXISTS ${file})
    list(APPEND errors "${file}: no such file")
    continue()
  endif()
  file(READ ${file} text)
  # Keeps CMake from splitting lines at semicolons (never part of a name).
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(seen)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX MATCHALL "${decorated_pattern}" tokens "${line}")
    foreach(token IN LISTS tokens)
      string(REGEX MATCH "^\\?([A-Za-z_][A-Za-z0-9_]*)@@" ignored "${token}")
      list(FIND plains "${CMAKE_MATCH_1}" index)
      if(index EQUAL -1)
        continue()
      endif()
      list(GET def_names ${index} def_name)
      list(GET def_ordinals ${index} def_ordinal)
      if(NOT token STREQUAL def_name)
        list(APPEND errors
             "${file}:${number}: ${token} is not ${def_name}, as ${DEF} names ${CMAKE_MATCH_1}")
        continue()
      endif()
      list(APPEND seen ${index})
      string(REGEX REPLACE "([?$])" "\\\\\\1" escaped "${token}")
      set(ordinal "")
      if(line MATCHES "${escaped}${gap}([0-9]+)([^A-Za-z0-9_]|$)")
        set(ordinal ${CMAKE_MATCH_1})
      elseif(line MATCHES "(^|[^A-Za-z0-9_])([0-9]+)${gap}${escaped}")
        set(ordinal ${CMAKE_MATCH_2})
      endif()
      if(NOT ordinal STREQUAL "" AND NOT ordinal EQUAL def_ordinal)
        list(APPEND errors
             "${file}:${number}: ${token} is at ordinal ${def_ordinal} in ${DEF}, not ${ordinal}")
      endif()
    endforeach()
  endforeach()
  set(index 0)
  foreach(name IN LISTS def_names)
    if(NOT index IN_LIST seen)
      list(APPEND errors "${file}: lacks ${name}, which ${DEF} exports")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "the names or ordinals of nfcinit.dll disagree with ${DEF}:\n  ${text}")
endif()
message(STATUS "every name and ordinal agrees with ${DEF}: ${FILES}")
