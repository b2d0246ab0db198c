# nfcinit_read_exports_def(<def-file> <names-var> <ordinals-var>)
#   Reads the EXPORTS section of a module-definition file: <names-var> gets
#   the exported names and <ordinals-var> their ordinals ("" where a line
#   gives none), both in the order of the file.  ';' starts a comment.
#   Fails on a line under EXPORTS it cannot read.
# nfcinit_export_operations(<def-file> <names> <operations-var>)
#   The plain function name of each MSVC-decorated name that <def-file>
#   exports (?DSL_REQ@@YGHH@Z gives DSL_REQ), in order.  Fails on a name
#   that is not one.
include_guard(GLOBAL)

function(nfcinit_read_exports_def def names_var ordinals_var)
  file(STRINGS ${def} lines)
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
    elseif(line MATCHES "^(LIBRARY|NAME)([ \t]|$)")
      set(in_exports FALSE)
    elseif(in_exports)
      if(NOT line MATCHES "^([^ \t=]+)(=[^ \t]+)?([ \t]+@([0-9]+))?$")
        message(FATAL_ERROR "${def}: cannot read the export line '${line}'")
      endif()
      list(APPEND names "${CMAKE_MATCH_1}")
      list(APPEND ordinals "${CMAKE_MATCH_4}")
    endif()
  endforeach()
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${ordinals_var} "${ordinals}" PARENT_SCOPE)
endfunction()

function(nfcinit_export_operations def names operations_var)
  set(operations)
  foreach(name IN LISTS names)
    if(NOT name MATCHES "^\\?([A-Za-z_][A-Za-z0-9_]*)@@")
      message(FATAL_ERROR "${def}: ${name} is not a decorated C++ function name")
    endif()
    list(APPEND operations ${CMAKE_MATCH_1})
  endforeach()
  set(${operations_var} "${operations}" PARENT_SCOPE)
endfunction()
