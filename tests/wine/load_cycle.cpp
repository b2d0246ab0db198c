// Loading, unloading and reloading nfcinit.dll, and host threads started
// and ended around it, all succeed; the operations work after each step.
// (LoadLibrary fails unless the entry routine accepts the process attach;
// thread attach and detach reach it for every thread below.)
#include <windows.h>

#include <cstring>

#include "dll_binding.h"
#include "wine_ok.h"

namespace {

void Script_Status(const Fake_Api& fake, unsigned char status) {
  Fake_Script script{};
  script.send_result = 3;
  script.recv_result = 3;
  script.reply_length = 3;
  const unsigned char reply[] = {0x03, 0x00, status};
  std::memcpy(script.reply, reply, sizeof reply);
  fake.reset(&script);
}

// WUP_REQ through the ordinal, answered with status 0x80: proves the
// operation, the import and the fake all still work.
void Check_Wake_Up(const Loaded& loaded, int line) {
  Script_Status(loaded.fake, 0x80);
  const int result = loaded.by_ordinal.wup_req(42);
  ok_at(__FILE__, line, result == 0x80, "WUP_REQ returned %d, not 128", result);
  const Fake_Call* send = loaded.fake.send_call(0);
  const unsigned char frame[] = {0x03, 0x21, 0x09};
  ok_at(__FILE__, line,
        send && send->handle == 42 && send->length == 3 && std::memcmp(send->bytes, frame, 3) == 0,
        "WUP_REQ did not send 03 21 09 with handle 42");
}

void Check_Unloaded(int line) {
  ok_at(__FILE__, line, GetModuleHandleA("nfcinit.dll") == nullptr, "nfcinit.dll still loaded");
  ok_at(__FILE__, line, GetModuleHandleA("ANTINTERFACE.DLL") == nullptr,
        "ANTINTERFACE.DLL still loaded after its only user was unloaded");
}

DWORD WINAPI Idle_Thread(void*) { return 7; }

DWORD WINAPI Sleeping_Thread(void*) {
  Sleep(200);
  return 3;
}

DWORD WINAPI Wake_Up_Thread(void* context) {
  const Loaded* loaded = static_cast<const Loaded*>(context);
  Script_Status(loaded->fake, 0x80);
  return static_cast<DWORD>(loaded->by_name.wup_req(42));
}

// Starts count threads at once and checks that each ran and ended.
void Check_Threads(LPTHREAD_START_ROUTINE routine, void* context, int count, DWORD exit_code,
                   int line) {
  HANDLE threads[8];
  for (int i = 0; i < count; ++i) {
    threads[i] = CreateThread(nullptr, 0, routine, context, 0, nullptr);
    if (!ok_at(__FILE__, line, threads[i] != nullptr, "CreateThread failed: %lu", GetLastError()))
      return;
  }
  ok_at(__FILE__, line,
        WaitForMultipleObjects(static_cast<DWORD>(count), threads, TRUE, 10000) <
            WAIT_OBJECT_0 + static_cast<DWORD>(count),
        "threads did not end");
  for (int i = 0; i < count; ++i) {
    DWORD code = 0;
    const bool ended = GetExitCodeThread(threads[i], &code);
    ok_at(__FILE__, line, ended && code == exit_code, "thread %d ended with %lu, not %lu", i, code,
          exit_code);
    CloseHandle(threads[i]);
  }
}

}  // namespace

int main() {
  Check_Unloaded(__LINE__);

  // A thread that starts before the load and ends after it.
  HANDLE sleeper = CreateThread(nullptr, 0, &Sleeping_Thread, nullptr, 0, nullptr);
  ok(sleeper != nullptr, "CreateThread failed: %lu", GetLastError());

  Loaded first;
  if (!Load(&first, __FILE__, __LINE__)) return finish_checks();
  Check_Wake_Up(first, __LINE__);
  Check_Threads(&Idle_Thread, nullptr, 8, 7, __LINE__);
  // One at a time: calls must not overlap.
  Check_Threads(&Wake_Up_Thread, &first, 1, 0x80, __LINE__);
  Check_Wake_Up(first, __LINE__);

  DWORD code = 0;
  const bool ended =
      WaitForSingleObject(sleeper, 10000) == WAIT_OBJECT_0 && GetExitCodeThread(sleeper, &code);
  ok(ended && code == 3, "the thread started before the load ended with %lu", code);
  CloseHandle(sleeper);

  ok(FreeLibrary(first.module), "FreeLibrary failed: %lu", GetLastError());
  Check_Unloaded(__LINE__);
  Check_Threads(&Idle_Thread, nullptr, 2, 7, __LINE__);

  for (int round = 0; round < 3; ++round) {
    Loaded again;
    if (!Load(&again, __FILE__, __LINE__)) return finish_checks();
    Check_Wake_Up(again, __LINE__);
    Check_Threads(&Wake_Up_Thread, &again, 1, 0x80, __LINE__);
    ok(FreeLibrary(again.module), "FreeLibrary failed in round %d: %lu", round, GetLastError());
    Check_Unloaded(__LINE__);
  }
  return finish_checks();
}
