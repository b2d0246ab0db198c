# Fails the build when include/nfcinit.h and the .def files disagree (cmake -P).
#   -DNM=llvm-nm  -DPROBE=<declared_names.cpp compiled for the DLL's target>
#   -DEXPORTS_DEF=src/nfcinit.def  -DIMPORTS_DEF=src/antinterface.def
#   -DSTAMP=<file written on success>
#
# The probe's undefined symbols are the header's declarations as the
# compiler decorates them.  Each must be in exactly one .def: the
# operations in the exports at their published ordinals, Ant_Send and
# Ant_Recv in the imports.  Nothing else may be in either .def.

# Published ordinals: hosts bind to these, so they never change.
set(published_ordinals Find_Target 1 DEP_REQ 2 RLS_REQ 3 DSL_REQ 4 WUP_REQ 5 Target 6)
set(imported Ant_Send Ant_Recv)

execute_process(COMMAND ${NM} --undefined-only --format=just-symbols ${PROBE}
                OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PROBE}")
endif()
string(REGEX MATCHALL "[^\n]+" declared "${nm_output}")

# "?Name@@..." -> Name
function(plain_name decorated out)
  if(NOT decorated MATCHES "^\\?([A-Za-z_][A-Za-z0-9_]*)@@")
    message(FATAL_ERROR "not an MSVC-decorated C++ function name: ${decorated}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Names (and ordinals, "" where none) under EXPORTS, ';' comments skipped.
function(read_def path names_out ordinals_out)
  file(STRINGS ${path} lines)
  set(names)
  set(ordinals)
  set(in_exports FALSE)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ";.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    elseif(line MATCHES "^EXPORTS$")
      set(in_exports TRUE)
    elseif(line MATCHES "^(LIBRARY|NAME) ")
      set(in_exports FALSE)
    elseif(in_exports)
      if(NOT line MATCHES "^([^ \t]+)([ \t]+@([0-9]+))?$")
        message(FATAL_ERROR "${path}: cannot read export line '${line}'")
      endif()
      list(APPEND names ${CMAKE_MATCH_1})
      list(APPEND ordinals "${CMAKE_MATCH_3}")
    endif()
  endforeach()
  set(${names_out} ${names} PARENT_SCOPE)
  set(${ordinals_out} ${ordinals} PARENT_SCOPE)
endfunction()

read_def(${EXPORTS_DEF} def_exports def_ordinals)
read_def(${IMPORTS_DEF} def_imports unused)

set(errors)
foreach(name IN LISTS declared)
  plain_name(${name} plain)
  list(FIND def_exports ${name} export_index)
  list(FIND def_imports ${name} import_index)
  list(FIND imported ${plain} is_import)
  if(NOT is_import EQUAL -1)
    if(import_index EQUAL -1)
      list(APPEND errors "${IMPORTS_DEF} lacks ${name} (${plain} as nfcinit.h declares it)")
    endif()
    continue()
  endif()
  list(FIND published_ordinals ${plain} at)
  if(at EQUAL -1)
    list(APPEND errors "nfcinit.h declares ${plain}, which has no published ordinal")
    continue()
  endif()
  math(EXPR at "${at} + 1")
  list(GET published_ordinals ${at} ordinal)
  if(export_index EQUAL -1)
    list(APPEND errors "${EXPORTS_DEF} lacks ${name} (${plain} as nfcinit.h declares it)")
  else()
    list(GET def_ordinals ${export_index} def_ordinal)
    if(NOT def_ordinal STREQUAL ordinal)
      list(APPEND errors "${EXPORTS_DEF}: ${name} must be @${ordinal}, not @${def_ordinal}")
    endif()
  endif()
endforeach()
foreach(name IN LISTS def_exports def_imports)
  list(FIND declared ${name} index)
  if(index EQUAL -1)
    list(APPEND errors "${name} is in a .def but nfcinit.h declares no such function")
  endif()
endforeach()

if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "nfcinit.h and the .def files disagree:\n  ${text}")
endif()
file(TOUCH ${STAMP})
