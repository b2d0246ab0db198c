# Checks the files that users read (docs, bindings, public headers) against
# the exports of nfcinit.dll as src/nfcinit.def gives them (cmake -P):
#   cmake -DDEF=src/nfcinit.def -DIMPORTS_DEF=src/antinterface.def
#         "-DFILES=docs/binding.md;include/nfcinit_loader.h"
#         [-DORDINAL_FORM=text] -P CheckNamesAgainstDef.cmake
#
# Each file must show every export's decorated name (?Find_Target@@...),
# and every decorated name it shows must be one of the .def's exports or
# of IMPORTS_DEF's names (what nfcinit.dll imports; optional).  Where a
# number stands right next to an export's name on its line, with only
# spaces and punctuation between, it is read as that export's ordinal and
# must be the .def's: after the name (`{"?DSL_REQ@@YGHH@Z", 4}`,
# `?DSL_REQ@@YGHH@Z @4`, `| ?DSL_REQ@@YGHH@Z | 4 |`), or else before it
# (`| 4 | ?DSL_REQ@@YGHH@Z |`, `4  ?DSL_REQ@@YGHH@Z`).
#
# ORDINAL_FORM ties name and ordinal together where a file keeps them on
# lines of their own (a header's two #defines): for each export, the text
# with <NAME>, <ORDINAL>, <OPERATION> and <OPERATION_UPPER> put in must
# appear in every file literally.
#
# Fails with one line per disagreement, as file:line.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ExportsDef.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ScriptChecks.cmake)

if(NOT DEF OR NOT FILES)
  message(FATAL_ERROR "usage: cmake -DDEF=<nfcinit.def> [-DIMPORTS_DEF=<antinterface.def>]"
                      " -DFILES=<file;...> [-DORDINAL_FORM=<text>] -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

nfcinit_read_exports_def(${DEF} def_names def_ordinals)
nfcinit_export_operations(${DEF} "${def_names}" plains)
nfcinit_expect("${DEF} names no exports" def_names)
set(import_names)
if(IMPORTS_DEF)
  nfcinit_read_exports_def(${IMPORTS_DEF} import_names unused)
  set(known_from "${DEF} or ${IMPORTS_DEF}")
else()
  set(known_from "${DEF}")
endif()

set(decorated_pattern "\\?[A-Za-z_][A-Za-z0-9_]*@@[A-Za-z0-9_@$?]*")
# What may stand between a name and its ordinal.
set(gap "[] \t|`'\",{}()[:=@]*")

foreach(file IN LISTS FILES)
  if(NOT EXISTS ${file})
    nfcinit_fail("${file}: no such file")
    continue()
  endif()
  file(READ ${file} text)
  if(DEFINED ORDINAL_FORM)
    foreach(name ordinal plain IN ZIP_LISTS def_names def_ordinals plains)
      string(TOUPPER ${plain} plain_upper)
      string(REPLACE "<NAME>" "${name}" form "${ORDINAL_FORM}")
      string(REPLACE "<ORDINAL>" "${ordinal}" form "${form}")
      string(REPLACE "<OPERATION>" "${plain}" form "${form}")
      string(REPLACE "<OPERATION_UPPER>" "${plain_upper}" form "${form}")
      string(FIND "${text}" "${form}" at)
      string(REPLACE "\n" "\\n" shown "${form}")
      nfcinit_expect("${file}: \"${shown}\" is missing: ${name} is at ordinal ${ordinal}"
                     NOT at EQUAL -1)
    endforeach()
  endif()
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
        nfcinit_expect("${file}:${number}: ${token} is not a name of ${known_from}"
                       token IN_LIST import_names)
        continue()
      endif()
      list(GET def_names ${index} def_name)
      list(GET def_ordinals ${index} def_ordinal)
      if(NOT token STREQUAL def_name)
        nfcinit_fail("${file}:${number}: ${token} is not ${def_name}, as ${DEF} names ${CMAKE_MATCH_1}")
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
        nfcinit_fail("${file}:${number}: ${token} is at ordinal ${def_ordinal} in ${DEF}, not ${ordinal}")
      endif()
    endforeach()
  endforeach()
  set(index 0)
  foreach(name IN LISTS def_names)
    nfcinit_expect("${file}: lacks ${name}, which ${DEF} exports" index IN_LIST seen)
    math(EXPR index "${index} + 1")
  endforeach()
endforeach()

nfcinit_report("the names or ordinals of nfcinit.dll disagree with ${DEF}"
               "every name and ordinal agrees with ${DEF}: ${FILES}")
