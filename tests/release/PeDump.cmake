# Reading a PE image as i686-w64-mingw32-objdump -p prints it (for the
# check_*.cmake scripts).
#
#   nfcinit_pe_dump(<objdump> <image> <dump-var>)
#     The whole of objdump -p; fails if objdump does.
#   nfcinit_pe_imports(<dump> <dll-name> <entries-var>)
#     What the image imports from <dll-name>, one "<hint> <name>" an entry,
#     in the table's order (empty if it imports nothing from it).
include_guard(GLOBAL)

function(nfcinit_pe_dump objdump image dump_var)
  execute_process(COMMAND ${objdump} -p ${image} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${objdump} -p ${image} failed")
  endif()
  set(${dump_var} "${dump}" PARENT_SCOPE)
endfunction()

function(nfcinit_pe_imports dump dll entries_var)
  string(REGEX MATCH "DLL Name: ${dll}\n[^\n]*\n([^\n]+\n)*" block "${dump}")
  string(REGEX MATCHALL "\t[0-9a-f]+\t +[0-9]+  [^\n]+" lines "${block}")
  set(entries)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\t[0-9a-f]+\t +([0-9]+)  (.+)$" "\\1 \\2" entry "${line}")
    list(APPEND entries "${entry}")
  endforeach()
  set(${entries_var} "${entries}" PARENT_SCOPE)
endfunction()
