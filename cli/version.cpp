// nfcinit version (and --version): the host's own version and, where the
// library is a DLL, which nfcinit.dll it loads and that file's version.
#include <iostream>

#include "nfcinit.h"
#include "subcommands.h"

#ifdef _WIN32
#include <windows.h>

#include "check/version_resource.h"

namespace {

// "nfcinit.dll 1.0.0.0: Z:\app\nfcinit.dll", for the DLL an operation of
// library lies in.
std::string Library_Line(const Nfcinit_Library& library) {
  HMODULE module = nullptr;
  const auto address = reinterpret_cast<LPCSTR>(reinterpret_cast<void*>(library.dsl_req));
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          address, &module))
    return "nfcinit.dll: loaded, but its file cannot be named";
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  const std::string file(path, length);
  const Version_Resource version = Read_Version_Resource(file);
  if (!version.present) return "nfcinit.dll: " + file + " has no version resource";
  return "nfcinit.dll " + version.file_version + ": " + file;
}

}  // namespace
#endif

// Every subcommand takes the host as it may change it; version only reads it.
// cppcheck-suppress constParameter
Outcome Version_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  if (!Loads_Dll()) {
    std::cout << "nfcinit " NFCINIT_VERSION_STRING " (library and simulated module built in)\n";
    return Outcome::kSuccess;
  }
  std::cout << "nfcinit.exe " NFCINIT_VERSION_STRING "\n";
#ifdef _WIN32
  // Only loaded, not started: NFCINIT_SIM and --trace do not matter here.
  std::cout << Library_Line(Load_Nfcinit_Library(host.Options().dll_path)) << '\n';
#else
  (void)host;
#endif
  return Outcome::kSuccess;
}
