# Reads nfcinit.dll as a Windows loader and a linker would, from its PE
# headers alone (cmake -P):  -DOBJDUMP=i686-w64-mingw32-objdump
#   -DUNDNAME=llvm-undname  -DDLL=.../nfcinit.dll
#   -DEXPORTS_DEF=src/nfcinit.def  -DIMPORTS_DEF=src/antinterface.def
# The names and ordinals come from the .def files; the export table must
# be the one link.exe writes: ordinal base 1 and one slot per export.
# Prints every mismatch, then fails if there was any.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportsDef.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PeDump.cmake)

nfcinit_read_exports_def(${EXPORTS_DEF} exports ordinals)
nfcinit_read_exports_def(${IMPORTS_DEF} imports unused)
list(LENGTH exports export_count)
nfcinit_pe_dump(${OBJDUMP} ${DLL} dump)

# Machine and kind of image.
string(FIND "${dump}" "file format pei-i386" at)
nfcinit_expect("not a 32-bit x86 PE image (pei-i386)" NOT at EQUAL -1)
string(REGEX MATCH "Magic[ \t]+010b" magic "${dump}")
nfcinit_expect("not PE32 (Magic 010b)" magic)
string(REGEX MATCH "Characteristics 0x[0-9a-f]+\n([^\n]+\n)*" characteristics "${dump}")
string(FIND "${characteristics}" "\tDLL\n" at)
nfcinit_expect("the image is not a DLL" NOT at EQUAL -1)

# ASLR (with relocations to make it real), DEP, and no SEH handlers for a
# SafeSEH-checked image (no handler can be dispatched in it at all).
string(REGEX MATCH "DllCharacteristics[^\n]*\n(\t+[A-Z_]+\n)*" flags "${dump}")
foreach(flag DYNAMIC_BASE NX_COMPAT NO_SEH)
  string(FIND "${flags}" "\t${flag}\n" at)
  nfcinit_expect("DllCharacteristics lacks ${flag}" NOT at EQUAL -1)
endforeach()
string(REGEX MATCH "Entry 5 [0-9a-f]+ ([0-9a-f]+) Base Relocation" relocations "${dump}")
nfcinit_expect("no base relocations" relocations AND NOT CMAKE_MATCH_1 STREQUAL 00000000)
string(REGEX MATCH "Entry 2 [0-9a-f]+ ([0-9a-f]+) Resource Directory" resources "${dump}")
nfcinit_expect("no resources (the version resource)" resources
               AND NOT CMAKE_MATCH_1 STREQUAL 00000000)

# The export table: base 1, a slot for each export and no empty one.
string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" base "${dump}")
set(base ${CMAKE_MATCH_1})
nfcinit_expect("ordinal base is '${base}', not 1" base STREQUAL 1)
string(REGEX MATCH "Export Address Table[ \t]+([0-9a-f]+)\n" slots "${dump}")
math(EXPR slots "0x${CMAKE_MATCH_1}")
nfcinit_expect("the export address table has ${slots} slots, not ${export_count}"
               slots EQUAL export_count)
string(REGEX MATCHALL "\\[ *[0-9]+\\] \\+base\\[ *[0-9]+\\] [0-9a-f]+ Export RVA" addresses
       "${dump}")
list(LENGTH addresses count)
nfcinit_expect("${count} exports have an address, not ${export_count}" count EQUAL export_count)
list(FILTER addresses INCLUDE REGEX " 0+ Export RVA$")
nfcinit_expect("empty export slots: ${addresses}" NOT addresses)

# Each name at its ordinal; objdump numbers the names from the base.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" named "${table}")
list(LENGTH named count)
nfcinit_expect("exports ${count} names, not ${export_count}: ${named}" count EQUAL export_count)
set(found_exports)
foreach(entry IN LISTS named)
  string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)" entry "${entry}")
  math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
  list(APPEND found_exports "${ordinal}=${CMAKE_MATCH_2}")
endforeach()
foreach(name ordinal IN ZIP_LISTS exports ordinals)
  list(FIND found_exports "${ordinal}=${name}" at)
  nfcinit_expect("no export ${name} at ordinal ${ordinal} (found: ${found_exports})"
                 NOT at EQUAL -1)
  # Every operation is a stdcall C++ function of the handle first.
  string(REGEX MATCH "^\\?([A-Za-z_][A-Za-z0-9_]*)@@" plain "${name}")
  execute_process(COMMAND ${UNDNAME} ${name} OUTPUT_VARIABLE undecorated)
  nfcinit_expect("${name} is not int __stdcall ${CMAKE_MATCH_1}(int, ...):\n${undecorated}"
                 undecorated MATCHES "\nint __stdcall ${CMAKE_MATCH_1}\\(int[,)]")
endforeach()

# Imports: one DLL, ANTINTERFACE.DLL, and from it exactly the names of
# antinterface.def.
string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${dump}")
nfcinit_expect("imports from ${dlls}, not only ANTINTERFACE.DLL"
               dlls STREQUAL "DLL Name: ANTINTERFACE.DLL")
nfcinit_pe_imports("${dump}" ANTINTERFACE.DLL entries)
list(TRANSFORM entries REPLACE "^[0-9]+ " "")
list(SORT entries)
list(SORT imports)
nfcinit_expect("imports ${entries} from ANTINTERFACE.DLL, not ${imports}" entries STREQUAL imports)

nfcinit_report(${DLL} "${DLL}: i386 DLL, ${export_count} exports at ordinals 1-${export_count} "
               "(base 1, no empty slot), imports only ${imports} from ANTINTERFACE.DLL, "
               "a resource directory, DYNAMIC_BASE NX_COMPAT NO_SEH")
