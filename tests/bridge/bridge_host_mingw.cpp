// The bridge's 64-bit MinGW host: nfcinit64.dll through nfcinit_loader.h,
// the steps of session_steps.h, and some of its own:
//   overlap     a Find_Target on a second thread, and while it runs (the
//               module answers slowly: NFCINIT_SIM=delay=300) a DSL_REQ
//               here, which must fail at once, as overlapping calls do in
//               nfcinit.dll
//   die         a DSL_REQ with handle 15 on a second thread (the
//               misbehaving antenna never returns from it), and while the
//               helper is inside it, "helper PID" and the end of this
//               process (exit code 7), with no chance to clean up
//   ended:PID   whether process PID (a helper) ends within 5 s; if not,
//               it is ended here
// When nfcinit64.dll does not load, prints the loader's text and its path
// and exits with 3.
#include <windows.h>
// (after windows.h)
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "nfcinit_loader.h"
#include "session_steps.h"

namespace {

Nfcinit_Dll dll;

void Write(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

bool Overlap(const char* word, bool* passed) {
  if (std::strcmp(word, "overlap") != 0) return false;
  std::atomic<bool> first_done{false};
  int first = 0;
  std::thread running([&] {
    first = dll.Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    first_done = true;
  });
  Sleep(100);
  const int second = dll.DSL_REQ(0);
  const bool at_once = !first_done;
  std::printf("overlapping DSL_REQ: %d%s (%s)\n", second,
              at_once ? " at once" : " only after the first", dll.Bridge_Error());
  running.join();
  std::printf("Find_Target: %d\n", first);
  *passed &= first == 0 && second == NFCINIT_FAILED && at_once;
  return true;
}

// This process's nfcinit-bridge32.exe, or 0.
DWORD Helper_Id() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry;
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32First(snapshot, &entry); more && found == 0;
       more = Process32Next(snapshot, &entry))
    if (entry.th32ParentProcessID == GetCurrentProcessId() &&
        _stricmp(entry.szExeFile, "nfcinit-bridge32.exe") == 0)
      found = entry.th32ProcessID;
  CloseHandle(snapshot);
  return found;
}

bool Die_During_Call() {
  std::thread([] { dll.DSL_REQ(15); }).detach();
  Sleep(500);
  std::printf("helper %lu\n", Helper_Id());
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 7);
  return false;
}

bool Wait_Ended(const char* pid_text, bool* passed) {
  const DWORD pid = std::strtoul(pid_text, nullptr, 10);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  const bool ended = process == nullptr || WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
  // A helper left over would hold what it inherited (under Wine, the
  // output of the test that ran it) open.
  if (!ended) TerminateProcess(process, 1);
  if (process != nullptr) CloseHandle(process);
  std::printf("helper %lu %s\n", pid, ended ? "ended" : "is still running");
  *passed &= ended;
  return true;
}

bool Own_Step(const char* word, bool* passed) {
  if (std::strcmp(word, "die") == 0) return Die_During_Call();
  if (std::strncmp(word, "ended:", 6) == 0) return Wait_Ended(word + 6, passed);
  return Overlap(word, passed);
}

}  // namespace

int main(int argc, char** argv) {
  const int error = Nfcinit_Load(&dll, nullptr);
  if (error != NFCINIT_LOAD_OK) {
    std::printf("%s: %s\n", Nfcinit_Load_Error_Text(error), dll.path);
    return 3;
  }
  const Bridge_Operations operations = {dll.Find_Target, dll.DEP_REQ, dll.RLS_REQ,     dll.DSL_REQ,
                                        dll.WUP_REQ,     dll.Target,  dll.Bridge_Error};
  const int code = Run_Steps(operations, argc - 1, argv + 1, &Write, &Own_Step);
  Nfcinit_Unload(&dll);
  return code;
}
