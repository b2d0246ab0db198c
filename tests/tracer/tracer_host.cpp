/*
 * Sets up what a case needs on disk and turns loaded modules into typed function pointers.
 * Case_Folder comes first, since Load_Tracer_At is then given the copy it made, and
 * Parse_Trace_Text checks the text that copy wrote. A module or export that is not found leaves
 * null pointers for the caller to check.
 */
#include "tracer_host.h"

#include <sstream>

#include "nfcinit_loader.h"
#include "wine_ok.h"

Tracer_Under_Test Load_Tracer_At(const std::wstring& path) {
  Tracer_Under_Test tracer;
  tracer.module = LoadLibraryW(path.c_str());
  if (tracer.module == nullptr) return tracer;
  // The step through void (*)() is the cast GCC accepts without a function-type warning.
  tracer.send = reinterpret_cast<Ant_Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(tracer.module, NFCINIT_ANT_SEND_IMPORT)));
  tracer.recv = reinterpret_cast<Ant_Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(tracer.module, NFCINIT_ANT_RECV_IMPORT)));
  return tracer;
}

Recording Bind_Recording(HMODULE module) {
  Recording recording;
  recording.module = module;
  if (module == nullptr) return recording;
  const auto Bind = [module](const char* name) {
    return reinterpret_cast<void (*)()>(GetProcAddress(module, name));
  };
  recording.script = reinterpret_cast<Recording_Script_Function>(Bind("Recording_Script"));
  recording.calls = reinterpret_cast<Recording_Calls_Function>(Bind("Recording_Calls"));
  recording.most_inside =
      reinterpret_cast<Recording_Most_Inside_Function>(Bind("Recording_Most_Inside"));
  return recording;
}

std::string Full_Path(const std::string& path) {
  char full[MAX_PATH] = {};
  const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return {full, length};
}

std::string Case_Folder(const std::string& name) {
  CreateDirectoryA("cases", nullptr);
  const std::string folder = Full_Path("cases\\" + name);
  CreateDirectoryA(folder.c_str(), nullptr);
  // A trace or a real library left by an earlier run would otherwise be taken for this run's, and
  // "missing-beside" would find a library.
  DeleteFileA((folder + "\\trace.txt").c_str());
  DeleteFileA((folder + "\\ANTINTERFACE.orig.dll").c_str());
  // FALSE lets the copy replace an earlier run's tracer.
  CopyFileA("tracer.dll", (folder + "\\ANTINTERFACE.dll").c_str(), FALSE);
  return folder;
}

bool Parse_Trace_Text(const std::string& text, const std::string& where, Parsed_Trace* trace,
                      int line) {
  std::istringstream input(text);
  const std::string error = Parse_Trace(input, trace);
  return ok_at(__FILE__, line, error.empty(), "trace of %s: %s", where.c_str(), error.c_str());
}
