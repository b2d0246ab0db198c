# A host linked with nfcinit.lib binds each operation by its decorated name;
# the ordinal travels along only as the lookup hint (cmake -P):
#   -DOBJDUMP=i686-w64-mingw32-objdump  -DHOST=.../msvc_host.exe
#   -DEXPORTS_DEF=src/nfcinit.def (names and ordinals)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ScriptChecks.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportsDef.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PeDump.cmake)

nfcinit_read_exports_def(${EXPORTS_DEF} names ordinals)
set(expected)
foreach(name ordinal IN ZIP_LISTS names ordinals)
  list(APPEND expected "${ordinal} ${name}")
endforeach()
list(SORT expected)

nfcinit_pe_dump(${OBJDUMP} ${HOST} dump)
nfcinit_pe_imports("${dump}" nfcinit.dll imports)
list(SORT imports)
nfcinit_expect("imports from nfcinit.dll (hint name):\n  ${imports}\nexpected every operation \
by name, hinted with its ordinal:\n  ${expected}" imports STREQUAL expected)
nfcinit_report(${HOST} "${HOST} imports every operation from nfcinit.dll by name (hint: the ordinal)")
