# Reads nfcinit.dll as a Windows loader and a linker would, from its PE
# headers alone (cmake -P):  -DOBJDUMP=i686-w64-mingw32-objdump
#   -DUNDNAME=llvm-undname  -DDLL=.../nfcinit.dll
# Prints every mismatch, then fails if there was any.

set(exports
  1 "?Find_Target@@YGHHEEEEEEEEEPAE@Z"
    "int __stdcall Find_Target(int, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char *)"
  2 "?DEP_REQ@@YGHHEEEEPAE@Z"
    "int __stdcall DEP_REQ(int, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char *)"
  3 "?RLS_REQ@@YGHHEE@Z" "int __stdcall RLS_REQ(int, unsigned char, unsigned char)"
  4 "?DSL_REQ@@YGHH@Z" "int __stdcall DSL_REQ(int)"
  5 "?WUP_REQ@@YGHH@Z" "int __stdcall WUP_REQ(int)"
  6 "?Target@@YGHHPAE@Z" "int __stdcall Target(int, unsigned char *)")
set(imports "?Ant_Recv@@YGHHIPAEH@Z" "?Ant_Send@@YGHHIPAEH@Z")

set(failures 0)
# expect("what is wrong" <condition>...)
function(expect what)
  if(NOT (${ARGN}))
    message("${DLL}: ${what}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# Machine and kind of image.
string(FIND "${dump}" "file format pei-i386" at)
expect("not a 32-bit x86 PE image (pei-i386)" NOT at EQUAL -1)
string(REGEX MATCH "Magic[ \t]+010b" magic "${dump}")
expect("not PE32 (Magic 010b)" magic)
string(REGEX MATCH "Characteristics 0x[0-9a-f]+\n([^\n]+\n)*" characteristics "${dump}")
string(FIND "${characteristics}" "\tDLL\n" at)
expect("the image is not a DLL" NOT at EQUAL -1)

# ASLR (with relocations to make it real), DEP, and no SEH handlers for a
# SafeSEH-checked image (no handler can be dispatched in it at all).
string(REGEX MATCH "DllCharacteristics[^\n]*\n(\t+[A-Z_]+\n)*" flags "${dump}")
foreach(flag DYNAMIC_BASE NX_COMPAT NO_SEH)
  string(FIND "${flags}" "\t${flag}\n" at)
  expect("DllCharacteristics lacks ${flag}" NOT at EQUAL -1)
endforeach()
string(REGEX MATCH "Entry 5 [0-9a-f]+ ([0-9a-f]+) Base Relocation" relocations "${dump}")
expect("no base relocations" relocations AND NOT CMAKE_MATCH_1 STREQUAL 00000000)

# Exports: exactly six names, each at its ordinal.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" named "${table}")
list(LENGTH named count)
expect("exports ${count} names, not 6: ${named}" count EQUAL 6)
set(found_exports)
foreach(entry IN LISTS named)
  string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)" entry "${entry}")
  list(APPEND found_exports "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
endforeach()
string(REGEX MATCHALL "\\[ *[0-9]+\\] \\+base\\[ *[0-9]+\\] [0-9a-f]+ Export RVA" addresses "${dump}")
list(LENGTH addresses count)
expect("the export address table has ${count} entries, not 6" count EQUAL 6)

list(LENGTH exports length)
math(EXPR last "${length} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR name_at "${i} + 1")
  math(EXPR signature_at "${i} + 2")
  list(GET exports ${i} ordinal)
  list(GET exports ${name_at} name)
  list(GET exports ${signature_at} signature)
  list(FIND found_exports "${ordinal}=${name}" at)
  expect("no export ${name} at ordinal ${ordinal}" NOT at EQUAL -1)
  execute_process(COMMAND ${UNDNAME} ${name} OUTPUT_VARIABLE undecorated)
  string(FIND "${undecorated}" "\n${signature}\n" at)
  expect("${name} is not ${signature}:\n${undecorated}" NOT at EQUAL -1)
endforeach()

# Imports: one DLL, ANTINTERFACE.DLL, and from it exactly the two names.
string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${dump}")
expect("imports from ${dlls}, not only ANTINTERFACE.DLL" dlls STREQUAL "DLL Name: ANTINTERFACE.DLL")
string(REGEX MATCH "DLL Name: ANTINTERFACE.DLL\n[^\n]*\n([^\n]+\n)*" members "${dump}")
string(REGEX MATCHALL "\t[0-9a-f]+\t +[0-9]+  [^\n]+" lines "${members}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\t[0-9a-f]+\t +[0-9]+  " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
expect("imports ${names} from ANTINTERFACE.DLL, not ${imports}" names STREQUAL imports)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} check(s) of ${DLL} failed")
endif()
message("${DLL}: i386 DLL, six exports at ordinals 1-6 with the right signatures, "
        "imports only the two antenna functions, DYNAMIC_BASE NX_COMPAT NO_SEH")
