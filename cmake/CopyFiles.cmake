# A folder of copies: Windows loads a DLL from the exe's own folder first, so
# a program is put together with the DLLs it should load.
#
#   nfcinit_copy_files(<target> DESTINATION <dir> [FILES <file>...]
#                      [RENAMED <file> <name>]... [DEPENDS <target>...])
#     A custom target (part of ALL) that copies each FILE into <dir> under
#     its own name, and each RENAMED <file> under <name> (which may hold a
#     folder below <dir>).  Files may be
#     $<TARGET_FILE:...>, which also makes the target wait for theirs.
include_guard(GLOBAL)

function(nfcinit_copy_files target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION" "FILES;RENAMED;DEPENDS")
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_DESTINATION})
  if(arg_FILES)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${arg_FILES}
         ${arg_DESTINATION})
  endif()
  while(arg_RENAMED)
    list(POP_FRONT arg_RENAMED file name)
    get_filename_component(folder ${arg_DESTINATION}/${name} DIRECTORY)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
         COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${arg_DESTINATION}/${name})
  endwhile()
  add_custom_target(${target} ALL ${commands}
    COMMENT "Copying into ${arg_DESTINATION}" COMMAND_EXPAND_LISTS VERBATIM)
  if(arg_DEPENDS)
    add_dependencies(${target} ${arg_DEPENDS})
  endif()
endfunction()
