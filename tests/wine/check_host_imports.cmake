# A host linked with nfcinit.lib binds each operation by its decorated name;
# the ordinal travels along only as the lookup hint (cmake -P):
#   -DOBJDUMP=i686-w64-mingw32-objdump  -DHOST=.../msvc_host.exe
set(expected
  "1 ?Find_Target@@YGHHEEEEEEEEEPAE@Z" "2 ?DEP_REQ@@YGHHEEEEPAE@Z" "3 ?RLS_REQ@@YGHHEE@Z"
  "4 ?DSL_REQ@@YGHH@Z" "5 ?WUP_REQ@@YGHH@Z" "6 ?Target@@YGHHPAE@Z")
execute_process(COMMAND ${OBJDUMP} -p ${HOST} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${HOST} failed")
endif()
string(REGEX MATCH "DLL Name: nfcinit.dll\n[^\n]*\n([^\n]+\n)*" block "${dump}")
string(REGEX MATCHALL "\t[0-9a-f]+\t +[0-9]+  [^\n]+" lines "${block}")
set(imports)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\t[0-9a-f]+\t +([0-9]+)  (.+)$" "\\1 \\2" entry "${line}")
  list(APPEND imports "${entry}")
endforeach()
list(SORT imports)
if(NOT imports STREQUAL expected)
  message(FATAL_ERROR "${HOST} imports from nfcinit.dll (hint name):\n  ${imports}\n"
                      "expected every operation by name, hinted with its ordinal:\n  ${expected}")
endif()
message("${HOST} imports all six operations from nfcinit.dll by name (hint: the ordinal)")
