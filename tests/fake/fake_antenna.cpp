/*
 * Stands in for the antenna driver: it answers Ant_Send and Ant_Recv from a script and records
 * what each was called with. A test first calls Fake_Reset, then runs the library, then reads the
 * counts and records back. Both sides reach the same Fake_State through State(), which picks the
 * place on first use. A send hook runs ahead of the recording, so calls it makes are recorded
 * before the send that triggered it.
 */
#include "fake_antenna.h"

#include "antinterface.h"
#include "fake_shared.h"

namespace {

Fake_State own_state;
// The state every call uses: the fake's own, or the shared one.
Fake_State* state;
Fake_Hook send_hook;
void* send_hook_context;

#if defined(_WIN32)
// The few kernel32 functions of the shared state (the clang-cl build of
// the fake has no Windows SDK).
extern "C" {
__declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableA(const char* name, char* value,
                                                                      unsigned long size);
__declspec(dllimport) void* __stdcall OpenFileMappingA(unsigned long access, int inherit,
                                                       const char* name);
__declspec(dllimport) void* __stdcall MapViewOfFile(void* mapping, unsigned long access,
                                                    unsigned long offset_high,
                                                    unsigned long offset_low, __SIZE_TYPE__ size);
__declspec(dllimport) void* __stdcall OpenEventA(unsigned long access, int inherit,
                                                 const char* name);
__declspec(dllimport) int __stdcall SetEvent(void* event);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* object,
                                                                  unsigned long milliseconds);
}

enum : unsigned long {
  kFileMapWrite = 0x0002,
  kFileMapRead = 0x0004,
  kSynchronize = 0x00100000,
  kEventModifyState = 0x0002,
  kNameSize = 200,
};

void* hook_event;
void* hook_done_event;

// Joins base and suffix into name, which must hold kNameSize bytes, and cuts off what does not
// fit. With "-hook-done" (10 characters) a base of up to 189 characters stays whole: 189 + 10 + 1
// for the terminator is 200.
void Name_With(char* name, const char* base, const char* suffix) {
  unsigned at = 0;
  for (; base[at] != '\0' && at + 1 < kNameSize; ++at) name[at] = base[at];
  for (; *suffix != '\0' && at + 1 < kNameSize; ++suffix) name[at++] = *suffix;
  name[at] = '\0';
}

// The shared state, when NFCINIT_FAKE_SHARED names one; else the fake's own.
Fake_State* Find_State() {
  char name[kNameSize];
  const unsigned long length =
      GetEnvironmentVariableA(NFCINIT_FAKE_SHARED_VARIABLE, name, kNameSize);
  // The call returns 0 when the variable is unset or empty, and the size needed when the buffer is
  // too small, so a length of 200 or more means name was not filled.
  if (length == 0 || length >= kNameSize) return &own_state;
  void* mapping = OpenFileMappingA(kFileMapRead | kFileMapWrite, 0, name);
  void* view = mapping != nullptr
                   ? MapViewOfFile(mapping, kFileMapRead | kFileMapWrite, 0, 0, sizeof(Fake_State))
                   : nullptr;
  if (view == nullptr) return &own_state;
  char event_name[kNameSize];
  Name_With(event_name, name, NFCINIT_FAKE_HOOK_SUFFIX);
  // Opens but does not create the events, so the host must have made them by now; a missing one
  // leaves a null handle and Run_Shared_Hook then skips the signal.
  hook_event = OpenEventA(kSynchronize | kEventModifyState, 0, event_name);
  Name_With(event_name, name, NFCINIT_FAKE_HOOK_DONE_SUFFIX);
  hook_done_event = OpenEventA(kSynchronize | kEventModifyState, 0, event_name);
  return static_cast<Fake_State*>(view);
}

// The host's hook, run in the host while this Ant_Send waits.
void Run_Shared_Hook() {
  if (state == &own_state || state->hook_armed == 0) return;
  // Disarmed before the signal, so an Ant_Send made while the host's hook runs does not signal
  // again.
  state->hook_armed = 0;
  if (hook_event == nullptr || hook_done_event == nullptr) return;
  SetEvent(hook_event);
  WaitForSingleObject(hook_done_event, kFakeHookWaitMs);
}
#else
Fake_State* Find_State() { return &own_state; }
void Run_Shared_Hook() {}
#endif

Fake_State& State() {
  // The choice is made once and kept, so the environment variable must be set before the first
  // call.
  if (state == nullptr) state = Find_State();
  return *state;
}

Fake_Call* Record(Fake_Call* calls, int* count, int handle, unsigned int length, int wait) {
  Fake_Call* call = *count < kFakeMaxCalls ? &calls[*count] : nullptr;
  // Counts calls past the last slot too: a fifth call makes the count 5, stores nothing and
  // returns null.
  ++*count;
  if (call) {
    call->handle = handle;
    call->length = length;
    call->wait = wait;
  }
  return call;
}

}  // namespace

extern "C" {

void Fake_Reset(const Fake_Script* next) {
  Fake_State& fake = State();
  fake.script = *next;
  fake.send_armed = fake.recv_armed = 1;
  // Only the counts are cleared; old records stay in the arrays but can no longer be fetched.
  fake.send_count = fake.recv_count = 0;
  fake.hook_armed = 0;
  send_hook = nullptr;
  send_hook_context = nullptr;
}

int Fake_Send_Count(void) { return State().send_count; }
int Fake_Recv_Count(void) { return State().recv_count; }

const Fake_Call* Fake_Send_Call(int index) {
  const Fake_State& fake = State();
  return index >= 0 && index < fake.send_count && index < kFakeMaxCalls ? &fake.sends[index]
                                                                        : nullptr;
}

const Fake_Call* Fake_Recv_Call(int index) {
  const Fake_State& fake = State();
  return index >= 0 && index < fake.recv_count && index < kFakeMaxCalls ? &fake.recvs[index]
                                                                        : nullptr;
}

void Fake_Set_Send_Hook(Fake_Hook hook, void* context) {
  send_hook = hook;
  send_hook_context = context;
}

}  // extern "C"

int NFCINIT_CALL Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  Fake_State& fake = State();
  if (send_hook) {
    Fake_Hook hook = send_hook;
    // Cleared before the hook runs, so a nested Ant_Send cannot start it again.
    send_hook = nullptr;
    hook(send_hook_context);
  }
  Run_Shared_Hook();
  Fake_Call* call = Record(fake.sends, &fake.send_count, handle, length, wait);
  if (call)
    for (unsigned int i = 0; i < length && i < kFakeBufferSize; ++i) call->bytes[i] = buffer[i];
  if (fake.send_armed == 0) return -1;
  fake.send_armed = 0;
  return fake.script.send_result;
}

int NFCINIT_CALL Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  Fake_State& fake = State();
  Record(fake.recvs, &fake.recv_count, handle, maximum, wait);
  if (fake.recv_armed == 0) return -1;
  fake.recv_armed = 0;
  // Stops at the shorter of the two lengths: a reply of 10 with a maximum of 4 writes 4 bytes, yet
  // recv_result is returned as scripted.
  for (int i = 0; i < fake.script.reply_length && static_cast<unsigned int>(i) < maximum; ++i)
    buffer[i] = fake.script.reply[i];
  return fake.script.recv_result;
}
