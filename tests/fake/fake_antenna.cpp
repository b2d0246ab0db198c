#include "fake_antenna.h"

#include "antinterface.h"

namespace {

Fake_Script script;
bool send_armed, recv_armed;
Fake_Call sends[kFakeMaxCalls], recvs[kFakeMaxCalls];
int send_count, recv_count;
Fake_Hook send_hook;
void* send_hook_context;

Fake_Call* Record(Fake_Call* calls, int* count, int handle, unsigned int length, int wait) {
  Fake_Call* call = *count < kFakeMaxCalls ? &calls[*count] : nullptr;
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
  script = *next;
  send_armed = recv_armed = true;
  send_count = recv_count = 0;
  send_hook = nullptr;
  send_hook_context = nullptr;
}

int Fake_Send_Count(void) { return send_count; }
int Fake_Recv_Count(void) { return recv_count; }

const Fake_Call* Fake_Send_Call(int index) {
  return index >= 0 && index < send_count && index < kFakeMaxCalls ? &sends[index] : nullptr;
}

const Fake_Call* Fake_Recv_Call(int index) {
  return index >= 0 && index < recv_count && index < kFakeMaxCalls ? &recvs[index] : nullptr;
}

void Fake_Set_Send_Hook(Fake_Hook hook, void* context) {
  send_hook = hook;
  send_hook_context = context;
}

}  // extern "C"

int NFCINIT_CALL Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  if (send_hook) {
    Fake_Hook hook = send_hook;
    send_hook = nullptr;
    hook(send_hook_context);
  }
  Fake_Call* call = Record(sends, &send_count, handle, length, wait);
  if (call)
    for (unsigned int i = 0; i < length && i < kFakeBufferSize; ++i) call->bytes[i] = buffer[i];
  if (!send_armed) return -1;
  send_armed = false;
  return script.send_result;
}

int NFCINIT_CALL Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  Record(recvs, &recv_count, handle, maximum, wait);
  if (!recv_armed) return -1;
  recv_armed = false;
  for (int i = 0; i < script.reply_length && static_cast<unsigned int>(i) < maximum; ++i)
    buffer[i] = script.reply[i];
  return script.recv_result;
}
