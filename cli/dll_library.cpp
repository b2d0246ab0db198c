// On Windows nfcinit.exe loads nfcinit.dll through include/nfcinit_loader.h,
// the loader every C and MinGW host can use, whose one line says which DLL
// is wrong, how, and what to do about it.
#include <windows.h>

#include <string>

#include "nfcinit_library.h"
#include "nfcinit_loader.h"
#include "outcome.h"

namespace {

// The loader's line, with nfcinit.exe's own way of naming the DLL where
// the line is about its path: --dll.
std::string Failure_Line(const Nfcinit_Dll& dll, bool named) {
  char text[NFCINIT_LOAD_MESSAGE_SIZE];
  (void)Nfcinit_Load_Message(&dll, text, sizeof text);
  const bool missing = dll.error == NFCINIT_LOAD_DLL_MISSING;
  const bool folder =
      dll.error == NFCINIT_LOAD_NOT_A_32BIT_DLL && dll.image == NFCINIT_IMAGE_FOLDER;
  if (named && (missing || folder || dll.error == NFCINIT_LOAD_PATH_TOO_LONG))
    return std::string("--dll: ") + text;
  if (missing) return text + std::string(", or name it with --dll PATH");
  if (folder) return text + std::string(", or name nfcinit.dll with --dll PATH");
  return text;
}

}  // namespace

Nfcinit_Library Load_Nfcinit_Library(const std::string& dll_path) {
  const bool named = !dll_path.empty();
  Nfcinit_Dll dll{};
  if (Nfcinit_Load(&dll, named ? dll_path.c_str() : nullptr) != NFCINIT_LOAD_OK)
    throw Setup_Error(Failure_Line(dll, named));
  // nfcinit.exe keeps the DLL loaded until it ends.
  Nfcinit_Library library;
  // generated:begin library-loaded-cpp (from facts/operations.toml; docs/testing.md)
  library.find_target = dll.Find_Target;
  library.dep_req = dll.DEP_REQ;
  library.rls_req = dll.RLS_REQ;
  library.dsl_req = dll.DSL_REQ;
  library.wup_req = dll.WUP_REQ;
  library.target = dll.Target;
  // generated:end library-loaded-cpp
  // Only the simulated module has the trace hook.
  if (dll.antenna != nullptr) {
    library.set_trace = reinterpret_cast<decltype(&Sim_Set_Trace)>(
        reinterpret_cast<Nfcinit_Any_Function>(GetProcAddress(dll.antenna, "Sim_Set_Trace")));
  }
  return library;
}

bool Loads_Dll() { return true; }
