// On Windows nfcinit.exe loads nfcinit.dll through include/nfcinit_loader.h,
// the loader every C and MinGW host can use.  What the loader reports is
// turned into the one line that says which DLL is wrong, how, and what to
// do about it.
#include <windows.h>

#include <string>

#include "nfcinit_library.h"
#include "nfcinit_loader.h"
#include "outcome.h"

namespace {

std::string Machine_Name(unsigned short machine) {
  switch (machine) {
    case NFCINIT_MACHINE_AMD64:
      return "a 64-bit (x64) DLL";
    case NFCINIT_MACHINE_ARM64:
      return "a 64-bit (ARM64) DLL";
    case 0x01C4:
      return "an ARM DLL";
    default: {
      char text[32];
      (void)snprintf(text, sizeof text, "a DLL for machine 0x%04x", machine);
      return text;
    }
  }
}

// The file at path is there but is no 32-bit DLL.
std::string Not_Usable(const std::string& path, int image, unsigned short machine, const char* what,
                       bool named) {
  const std::string fix = std::string("; use the 32-bit ") + what;
  switch (image) {
    case NFCINIT_IMAGE_FOLDER:
      if (named)
        return "--dll: " + path + " is a folder, not a DLL; give the path of " + what + " itself";
      // Found by the search, so it stands where the DLL should be.
      if (std::string(what) == "nfcinit.dll")
        return path + " is a folder, not a DLL; move it away from there, or name " + what +
               " with --dll PATH";
      return path + " is a folder, not a DLL" + fix;
    case NFCINIT_IMAGE_PROGRAM:
      return path + " is a program, not a DLL" + fix;
    case NFCINIT_IMAGE_OTHER_MACHINE:
      return path + " is " + Machine_Name(machine) + ", but nfcinit.exe is 32-bit" + fix;
    default:
      return path + " is not a DLL at all" + fix;
  }
}

std::string Windows_Error(unsigned long code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' '))
    message.pop_back();
  return (message.empty() ? "Windows error" : message) + " (error " + std::to_string(code) + ")";
}

std::string Failure_Line(const Nfcinit_Dll& dll, bool named) {
  const std::string path = dll.path;
  const std::string antenna = dll.antenna_path;
  switch (dll.error) {
    case NFCINIT_LOAD_DLL_MISSING:
      if (named) return "--dll: " + path + " does not exist; give the path of nfcinit.dll";
      return "nfcinit.dll was not found beside nfcinit.exe, in the current folder or on PATH; put "
             "it beside nfcinit.exe, or name it with --dll PATH";
    case NFCINIT_LOAD_NOT_A_32BIT_DLL:
      return Not_Usable(path, dll.image, dll.machine, "nfcinit.dll", named);
    case NFCINIT_LOAD_ANTENNA_MISSING:
      return path +
             " needs ANTINTERFACE.DLL, which was not found beside it, beside nfcinit.exe "
             "or on PATH; install the antenna interface that comes with the module (to try "
             "nfcinit without one, use the simulated one from devtools\\simulated-antenna)";
    case NFCINIT_LOAD_ANTENNA_NOT_A_32BIT_DLL:
      return Not_Usable(antenna, dll.image, dll.machine, "ANTINTERFACE.DLL", false);
    case NFCINIT_LOAD_ANTENNA_WITHOUT_IMPORTS:
      return antenna + " does not export Ant_Send and Ant_Recv as nfcinit.dll imports them (" +
             NFCINIT_ANT_SEND_IMPORT + ", " + NFCINIT_ANT_RECV_IMPORT +
             "); it is not the antenna interface nfcinit.dll needs";
    case NFCINIT_LOAD_EXPORT_MISSING:
      return path + " has no export " + dll.export_name +
             ": it is not nfcinit.dll, or not one with all six operations; install nfcinit.dll "
             "beside nfcinit.exe";
    case NFCINIT_LOAD_ORDINAL_MISMATCH:
      return path + ": " + dll.export_name + " and ordinal " + std::to_string(dll.ordinal) +
             " lead to different functions: it is not nfcinit.dll; install nfcinit.dll beside "
             "nfcinit.exe";
    case NFCINIT_LOAD_WINDOWS_ERROR:
      return "cannot load " + path + (antenna.empty() ? "" : " (with " + antenna + ")") + ": " +
             Windows_Error(dll.windows_error);
    default:
      return std::string(Nfcinit_Load_Error_Text(dll.error)) + ": " + path;
  }
}

}  // namespace

Nfcinit_Library Load_Nfcinit_Library(const std::string& dll_path) {
  const bool named = !dll_path.empty();
  Nfcinit_Dll dll;
  if (Nfcinit_Load(&dll, named ? dll_path.c_str() : nullptr) != NFCINIT_LOAD_OK)
    throw Setup_Error(Failure_Line(dll, named));
  // nfcinit.exe keeps the DLL loaded until it ends.
  Nfcinit_Library library;
  library.find_target = dll.Find_Target;
  library.dep_req = dll.DEP_REQ;
  library.rls_req = dll.RLS_REQ;
  library.dsl_req = dll.DSL_REQ;
  library.wup_req = dll.WUP_REQ;
  library.target = dll.Target;
  // Only the simulated module has the trace hook.
  if (dll.antenna != nullptr) {
    library.set_trace = reinterpret_cast<decltype(&Sim_Set_Trace)>(
        reinterpret_cast<Nfcinit_Any_Function>(GetProcAddress(dll.antenna, "Sim_Set_Trace")));
  }
  return library;
}

bool Loads_Dll() { return true; }
