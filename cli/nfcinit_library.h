// The operations as the host reaches them: linked in natively, looked
// up in nfcinit.dll on Windows.  Also the simulated module's trace hook,
// when the antenna interface behind the library has one.
#ifndef NFCINIT_CLI_NFCINIT_LIBRARY_H
#define NFCINIT_CLI_NFCINIT_LIBRARY_H

#include <string>

#include "nfcinit.h"
#include "simulator.h"

struct Nfcinit_Library {
  // generated:begin library-fields-cpp (from facts/operations.toml; docs/testing.md)
  decltype(&Find_Target) find_target = nullptr;
  decltype(&DEP_REQ) dep_req = nullptr;
  decltype(&RLS_REQ) rls_req = nullptr;
  decltype(&DSL_REQ) dsl_req = nullptr;
  decltype(&WUP_REQ) wup_req = nullptr;
  decltype(&Target) target = nullptr;
  // generated:end library-fields-cpp
  decltype(&Sim_Set_Trace) set_trace = nullptr;  // null: the antenna cannot trace
};

// Fills library, or throws Setup_Error naming what is missing or wrong and
// what to do.  dll_path: the nfcinit.dll to load ("" for the usual search);
// natively it must be "", the library being linked in.
Nfcinit_Library Load_Nfcinit_Library(const std::string& dll_path);

// Whether Load_Nfcinit_Library can take a dll_path.
bool Loads_Dll();

#endif
