// Natively the library and the simulated module are linked into nfcinit.
#include "nfcinit_library.h"

Nfcinit_Library Load_Nfcinit_Library(const std::string& /*dll_path*/) {
  Nfcinit_Library library;
  // generated:begin library-linked-cpp (from facts/operations.toml; docs/testing.md)
  library.find_target = &Find_Target;
  library.dep_req = &DEP_REQ;
  library.rls_req = &RLS_REQ;
  library.dsl_req = &DSL_REQ;
  library.wup_req = &WUP_REQ;
  library.target = &Target;
  // generated:end library-linked-cpp
  library.set_trace = &Sim_Set_Trace;
  return library;
}

bool Loads_Dll() { return false; }
