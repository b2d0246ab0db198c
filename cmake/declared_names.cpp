// Takes the address of every function the DLL exports or imports, exactly
// as include/nfcinit.h declares it, so that this object's symbol table
// lists their decorated names.  CheckExports.cmake compares those names with
// the .def files; nothing here is linked into anything.
#include "nfcinit.h"

extern void* const kDeclared[];
void* const kDeclared[] = {
    reinterpret_cast<void*>(&Find_Target), reinterpret_cast<void*>(&DEP_REQ),
    reinterpret_cast<void*>(&RLS_REQ),     reinterpret_cast<void*>(&DSL_REQ),
    reinterpret_cast<void*>(&WUP_REQ),     reinterpret_cast<void*>(&Target),
    reinterpret_cast<void*>(&Ant_Send),    reinterpret_cast<void*>(&Ant_Recv),
};
