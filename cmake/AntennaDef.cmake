# The .def of a stand-in ANTINTERFACE.DLL (the simulated module, the tracer,
# the test antennas), written at configure time from src/antinterface.def,
# so that the two names nfcinit.dll imports are typed once:
#
#   nfcinit_antenna_def(<output.def> [LIBRARY <name>] [ALIAS_PREFIX <prefix>]
#                       [EXTRA <export>...])
#
# Exports 1 and 2 are Ant_Send and Ant_Recv under their decorated names;
# EXTRA names follow from 3 on.  LIBRARY defaults to ANTINTERFACE.DLL.
# g++ cannot give a C++ function an MSVC-decorated name, so a MinGW
# stand-in defines extern "C" __stdcall <prefix>_Ant_Send and
# <prefix>_Ant_Recv and gives ALIAS_PREFIX <prefix>: the .def then exports
# them under the decorated names.  (Each takes 16 bytes of arguments, hence
# @16.)  clang-cl stand-ins define the C++ functions and give no prefix.
include_guard(GLOBAL)

function(nfcinit_antenna_def output)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LIBRARY;ALIAS_PREFIX" "EXTRA")
  if(NOT arg_LIBRARY)
    set(arg_LIBRARY ANTINTERFACE.DLL)
  endif()
  get_filename_component(imports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/antinterface.def
                         ABSOLUTE)
  file(STRINGS ${imports} names REGEX "^[ \t]+[?]Ant_(Send|Recv)@@")
  list(TRANSFORM names STRIP)
  set(text "; Written by cmake/AntennaDef.cmake from src/antinterface.def.\n")
  string(APPEND text "LIBRARY ${arg_LIBRARY}\nEXPORTS\n")
  set(ordinal 0)
  foreach(name IN LISTS names)
    math(EXPR ordinal "${ordinal} + 1")
    if(arg_ALIAS_PREFIX)
      string(REGEX MATCH "^[?](Ant_[A-Za-z]+)@@" unused "${name}")
      string(APPEND text "    ${name}=${arg_ALIAS_PREFIX}_${CMAKE_MATCH_1}@16 @${ordinal}\n")
    else()
      string(APPEND text "    ${name} @${ordinal}\n")
    endif()
  endforeach()
  if(NOT ordinal EQUAL 2)
    message(FATAL_ERROR "${imports}: expected Ant_Send and Ant_Recv")
  endif()
  foreach(extra IN LISTS arg_EXTRA)
    math(EXPR ordinal "${ordinal} + 1")
    string(APPEND text "    ${extra} @${ordinal}\n")
  endforeach()
  # Rewritten only when it changes, so that nothing relinks for nothing.
  file(WRITE ${output}.new "${text}")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${imports})
endfunction()
