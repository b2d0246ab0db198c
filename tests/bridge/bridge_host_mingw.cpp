// The bridge's 64-bit MinGW host: nfcinit64.dll through nfcinit_loader.h,
// the steps of session_steps.h, and some of its own:
//   overlap     a Find_Target on a second thread, and while it runs (the
//               module answers slowly: NFCINIT_SIM=delay=300) a DSL_REQ
//               and then a WUP_REQ here, which must each fail at once, as
//               overlapping calls do in nfcinit.dll
//   die         a DSL_REQ with handle 15 on a second thread (the
//               misbehaving antenna never returns from it), and while the
//               helper is inside it, "helper PID" and the end of this
//               process (exit code 7), with no chance to clean up
//   kill        ends this process's helper (exit code 9) while it waits for
//               the next call, and waits until it has ended
//   far:FOLDER  a Find_Target of the nfcinit64.dll in FOLDER (below the
//               working folder, whatever the length of its path: loaded
//               by its \\?\ path), with its line as session_steps.h
//               prints it
//   ended:PID   whether process PID (a helper) ends within 5 s; if not,
//               it is ended here
//   children:N  nfcinit64.dll loaded, a Find_Target (which starts a helper)
//               and unloaded (which stops it), again and again, while
//               another thread starts handle_census.exe again and again,
//               each inheriting every inheritable handle of this process,
//               until each has been done N times (at most 20 s); no child
//               may hold a handle of the channel
//   forged      nfcinit-bridge32.exe started here by hand with a channel made
//               as nfcinit64.dll makes one, once as nfcinit64.dll starts it
//               (it must answer) and then with each part of its command line
//               naming something else (it must refuse, with exit code 2,
//               before it answers)
// When nfcinit64.dll does not load, prints the loader's text and its path
// and exits with 3.
#include <windows.h>
// (after windows.h)
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>

#include "channel.h"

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
  // Two in a row: the one refused must leave the running call's claim on
  // the channel as it was.
  struct Overlapping {
    const char* name;
    int (*call)();
  };
  const Overlapping overlapping[] = {{"DSL_REQ", [] { return dll.DSL_REQ(0); }},
                                     {"WUP_REQ", [] { return dll.WUP_REQ(0); }}};
  for (const Overlapping& call : overlapping) {
    const int result = call.call();
    const bool at_once = !first_done;
    std::printf("overlapping %s: %d%s (%s)\n", call.name, result,
                at_once ? " at once" : " only after the first", dll.Bridge_Error());
    *passed &= result == NFCINIT_FAILED && at_once;
  }
  running.join();
  std::printf("Find_Target: %d\n", first);
  *passed &= first == 0;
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

bool Kill_Helper(bool* passed) {
  HANDLE helper = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, Helper_Id());
  const bool killed = helper != nullptr && TerminateProcess(helper, 9) != 0 &&
                      WaitForSingleObject(helper, 5000) == WAIT_OBJECT_0;
  if (helper != nullptr) CloseHandle(helper);
  std::printf("%s\n", killed ? "helper killed" : "no helper to kill");
  *passed &= killed;
  return true;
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

// handle_census.exe, inheriting every inheritable handle here; what it
// exits with (the handles of the channel it found), or -1.
int Census() {
  wchar_t line[64];
  std::swprintf(line, sizeof line / sizeof line[0], L"handle_census.exe %lu",
                GetCurrentProcessId());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &started) == 0)
    return -1;
  DWORD code = 0;
  if (WaitForSingleObject(started.hProcess, 10000) != WAIT_OBJECT_0 ||
      GetExitCodeProcess(started.hProcess, &code) == 0)
    code = static_cast<DWORD>(-1);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(code);
}

bool Restart_Beside_Children(const char* count_text, bool* passed) {
  const int least = std::atoi(count_text);
  std::atomic<bool> done{false};
  std::atomic<int> children{0};
  int holding = 0;
  int failed = 0;
  std::thread starter([&] {
    while (!done) {
      const int found = Census();
      ++children;
      if (found > 0) ++holding;
      if (found < 0) ++failed;
    }
  });
  // At least that many of each, however fast either comes, within 20 s.
  const ULONGLONG end = GetTickCount64() + 20000;
  int restarts = 0;
  int answered = 0;
  while ((restarts < least || children < least) && GetTickCount64() < end) {
    Nfcinit_Unload(&dll);
    if (Nfcinit_Load(&dll, nullptr) != NFCINIT_LOAD_OK) break;
    ++restarts;
    if (dll.Find_Target(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr) == 0) ++answered;
  }
  done = true;
  starter.join();
  std::printf("%d of %d helpers answered; %d children, %d held a handle of the channel\n", answered,
              restarts, children.load(), holding);
  if (failed != 0) std::printf("%d children could not be started or did not end\n", failed);
  *passed &=
      answered == restarts && restarts >= least && children >= least && holding == 0 && failed == 0;
  return true;
}

// A channel as nfcinit64.dll makes it, to hand to helpers started here.
struct Forged_Channel {
  HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      nfcinit_bridge::kSectionSize, nullptr);
  HANDLE request_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE reply_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  nfcinit_bridge::Channel* channel = static_cast<nfcinit_bridge::Channel*>(
      MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, nfcinit_bridge::kSectionSize));

  void Start_Afresh() const {
    nfcinit_bridge::Header& header = channel->header;
    header = {};
    header.magic = nfcinit_bridge::kChannelMagic;
    header.host_version = nfcinit_bridge::kThisVersion;
    header.request_number = nfcinit_bridge::kStartRequest;
  }
  unsigned long Reply_Number() const {
    return __atomic_load_n(&channel->header.reply_number, __ATOMIC_SEQ_CST);
  }
};

unsigned long long Value(HANDLE handle) { return reinterpret_cast<ULONG_PTR>(handle); }

// nfcinit-bridge32.exe started with command_line; "answered" when it
// answered its start within 5 s (it is then stopped), else how it ended.
std::string Forged_Start(const Forged_Channel& forged, const std::wstring& command_line) {
  forged.Start_Afresh();
  std::wstring line = L"nfcinit-bridge32.exe " + command_line;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started = {};
  if (CreateProcessW(L"nfcinit-bridge32.exe", &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &startup, &started) == 0)
    return "not started (Windows error " + std::to_string(GetLastError()) + ")";
  CloseHandle(started.hThread);
  std::string said;
  for (int waited = 0; said.empty() && waited < 5000; waited += 10) {
    if (forged.Reply_Number() != 0)
      said = "answered";
    else if (WaitForSingleObject(started.hProcess, 10) == WAIT_OBJECT_0 &&
             forged.Reply_Number() == 0)
      said = "ended";
  }
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(started.hProcess, &code);
  if (code == STILL_ACTIVE) {
    TerminateProcess(started.hProcess, 1);
    WaitForSingleObject(started.hProcess, 5000);
  }
  CloseHandle(started.hProcess);
  if (said == "ended") return "exit code " + std::to_string(code);
  return said.empty() ? "still running after 5 s" : said;
}

bool Forged_Starts(bool* passed) {
  const Forged_Channel forged{};
  const std::wstring pid = std::to_wstring(GetCurrentProcessId());
  const std::wstring section = std::to_wstring(Value(forged.section));
  const std::wstring request = std::to_wstring(Value(forged.request_event));
  const std::wstring reply = std::to_wstring(Value(forged.reply_event));
  // Another process, held open here: first suspended, then ended (its
  // id cannot name another process while it is held).
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION other = {};
  std::wstring other_line = L"handle_census.exe 0";
  CreateProcessW(nullptr, &other_line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                 nullptr, &startup, &other);
  const std::wstring other_id = std::to_wstring(other.dwProcessId);
  // This process, where an event should be.
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  const std::wstring process = std::to_wstring(Value(self));

  struct Forgery {
    const char* what;
    std::wstring command_line;
  };
  const Forgery forgeries[] = {
      {"its host as nfcinit64.dll names it", pid + L" " + section + L" " + request + L" " + reply},
      {"GetCurrentProcess() as its host", L"4294967295 " + section + L" " + request + L" " + reply},
      {"a process that is not the host", other_id + L" " + section + L" " + request + L" " + reply},
      {"the host's GetCurrentProcess() as its request event",
       pid + L" " + section + L" 4294967295 " + reply},
      {"the host's GetCurrentThread() as its reply event",
       pid + L" " + section + L" " + request + L" 4294967294"},
      {"the host's GetCurrentProcess() as its section",
       pid + L" 4294967295 " + request + L" " + reply},
      {"a handle of the host process as its request event",
       pid + L" " + section + L" " + process + L" " + reply},
      {"the section as its reply event", pid + L" " + section + L" " + request + L" " + section},
      {"an event as its section", pid + L" " + reply + L" " + request + L" " + section},
  };
  for (const Forgery& forgery : forgeries) {
    const std::string outcome = Forged_Start(forged, forgery.command_line);
    std::printf("%s: %s\n", forgery.what, outcome.c_str());
    *passed &= outcome == (&forgery == forgeries ? "answered" : "exit code 2");
  }
  TerminateProcess(other.hProcess, 1);
  WaitForSingleObject(other.hProcess, 5000);
  const std::string outcome =
      Forged_Start(forged, other_id + L" " + section + L" " + request + L" " + reply);
  std::printf("a process that has ended as its host: %s\n", outcome.c_str());
  *passed &= outcome == "exit code 2";
  CloseHandle(other.hThread);
  CloseHandle(other.hProcess);
  CloseHandle(self);
  return true;
}

bool Far_Call(const char* folder, bool* passed) {
  wchar_t relative[4096];
  wchar_t full[4096];
  std::swprintf(relative, sizeof relative / sizeof relative[0], L"%hs\\nfcinit64.dll", folder);
  const DWORD length = GetFullPathNameW(relative, sizeof full / sizeof full[0], full, nullptr);
  const std::wstring path = L"\\\\?\\" + std::wstring(full, length);
  HMODULE module = LoadLibraryW(path.c_str());
  // (Through a function type of no arguments: FARPROC's is another.)
  using Function = void (*)();
  const auto find_target = reinterpret_cast<decltype(dll.Find_Target)>(
      reinterpret_cast<Function>(GetProcAddress(module, NFCINIT_FIND_TARGET_EXPORT)));
  const auto bridge_error = reinterpret_cast<decltype(dll.Bridge_Error)>(
      reinterpret_cast<Function>(GetProcAddress(module, NFCINIT_BRIDGE_ERROR_EXPORT)));
  if (find_target == nullptr || bridge_error == nullptr) {
    std::printf("nfcinit64.dll did not load from %ls (Windows error %lu)\n", path.c_str(),
                GetLastError());
    *passed = false;
    return true;
  }
  const int result = find_target(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  std::printf("Find_Target: %d (%s)\n", result, bridge_error());
  *passed &= result == 0;
  FreeLibrary(module);
  return true;
}

bool Own_Step(const char* word, bool* passed) {
  if (std::strncmp(word, "far:", 4) == 0) return Far_Call(word + 4, passed);
  if (std::strcmp(word, "forged") == 0) return Forged_Starts(passed);
  if (std::strncmp(word, "children:", 9) == 0) return Restart_Beside_Children(word + 9, passed);
  if (std::strcmp(word, "die") == 0) return Die_During_Call();
  if (std::strcmp(word, "kill") == 0) return Kill_Helper(passed);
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
