# Reads a module-definition (.def) file.
#
#   nfcinit_read_exports_def(<def-file> <names-var> <ordinals-var>)
#
# Sets <names-var> to the names under EXPORTS and <ordinals-var> to their
# ordinals ("" for a name without @N), both in the file's order.  Comments
# (from ';') and blank lines are skipped; a line it cannot read stops CMake.
include_guard(GLOBAL)

function(nfcinit_read_exports_def def_file names_var ordinals_var)
  file(STRINGS ${def_file} lines)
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
      if(NOT line MATCHES "^([^ \t]+)([ \t]+@([0-9]+))?$")
        message(FATAL_ERROR "${def_file}: cannot read export line '${line}'")
      endif()
      list(APPEND names "${CMAKE_MATCH_1}")
      list(APPEND ordinals "${CMAKE_MATCH_3}")
    endif()
  endforeach()
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${ordinals_var} "${ordinals}" PARENT_SCOPE)
endfunction()
