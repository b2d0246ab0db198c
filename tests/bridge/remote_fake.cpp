// The fake's controls for a 64-bit host: the fake antenna runs in the
// bridge's helper, beside nfcinit.dll, so this host makes the fake's state
// a file mapping of its own and names it in NFCINIT_FAKE_SHARED, which the
// helper inherits (tests/fake/fake_shared.h).  Each control reads or
// writes that state; a send hook runs here, on a thread that waits for the
// fake's Ant_Send to say it has begun, while that Ant_Send waits for it:
// so the nested call is one from a second host thread, made while the
// first call is inside the helper.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "../fake/fake_shared.h"
#include "dll_binding.h"
#include "wine_ok.h"

namespace {

Fake_State* state;
Fake_Hook hook;
void* hook_context;
HANDLE hook_event;
HANDLE hook_done_event;

void Reset(const Fake_Script* script) {
  state->script = *script;
  state->send_armed = state->recv_armed = 1;
  state->send_count = state->recv_count = 0;
  state->hook_armed = 0;
  hook = nullptr;
  hook_context = nullptr;
}

int Send_Count() { return state->send_count; }
int Recv_Count() { return state->recv_count; }

const Fake_Call* Send_Call(int index) {
  return index >= 0 && index < state->send_count && index < kFakeMaxCalls ? &state->sends[index]
                                                                          : nullptr;
}

const Fake_Call* Recv_Call(int index) {
  return index >= 0 && index < state->recv_count && index < kFakeMaxCalls ? &state->recvs[index]
                                                                          : nullptr;
}

void Set_Send_Hook(Fake_Hook next, void* context) {
  hook = next;
  hook_context = context;
  state->hook_armed = next != nullptr ? 1 : 0;
}

[[noreturn]] void Run_Hooks() {
  for (;;) {
    WaitForSingleObject(hook_event, INFINITE);
    if (const Fake_Hook run = hook) {
      hook = nullptr;
      run(hook_context);
    }
    SetEvent(hook_done_event);
  }
}

}  // namespace

bool Resolve_Fake(Fake_Api* fake, const char* file, int line) {
  const std::string name = "nfcinit-fake-" + std::to_string(GetCurrentProcessId());
  const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            sizeof(Fake_State), name.c_str());
  state = mapping != nullptr
              ? static_cast<Fake_State*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0,
                                                       0, sizeof(Fake_State)))
              : nullptr;
  hook_event = CreateEventA(nullptr, FALSE, FALSE, (name + NFCINIT_FAKE_HOOK_SUFFIX).c_str());
  hook_done_event =
      CreateEventA(nullptr, FALSE, FALSE, (name + NFCINIT_FAKE_HOOK_DONE_SUFFIX).c_str());
  if (!ok_at(file, line, state != nullptr && hook_event != nullptr && hook_done_event != nullptr,
             "cannot make the fake's shared state %s: error %lu", name.c_str(), GetLastError()))
    return false;
  SetEnvironmentVariableA(NFCINIT_FAKE_SHARED_VARIABLE, name.c_str());
  std::thread(Run_Hooks).detach();
  fake->reset = &Reset;
  fake->send_count = &Send_Count;
  fake->recv_count = &Recv_Count;
  fake->send_call = &Send_Call;
  fake->recv_call = &Recv_Call;
  fake->set_send_hook = &Set_Send_Hook;
  return true;
}
