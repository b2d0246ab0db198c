// The fake's controls in this process: the stand-in ANTINTERFACE.DLL that
// the loader bound to nfcinit.dll (the 32-bit hosts).  The 64-bit hosts
// reach the fake in the bridge's helper instead (tests/bridge/remote_fake.cpp).
#include "dll_binding.h"
#include "wine_ok.h"

bool Resolve_Fake(Fake_Api* fake, const char* file, int line) {
  HMODULE antenna = GetModuleHandleA("ANTINTERFACE.DLL");
  if (!ok_at(file, line, antenna != nullptr, "ANTINTERFACE.DLL is not loaded")) return false;
  const char* const names[] = {"Fake_Reset",     "Fake_Send_Count", "Fake_Recv_Count",
                               "Fake_Send_Call", "Fake_Recv_Call",  "Fake_Set_Send_Hook"};
  FARPROC address[6];
  for (int i = 0; i < 6; ++i) {
    address[i] = GetProcAddress(antenna, names[i]);
    if (!ok_at(file, line, address[i] != nullptr, "ANTINTERFACE.DLL has no %s: not the stand-in",
               names[i]))
      return false;
  }
  Bind_Function(&fake->reset, address[0]);
  Bind_Function(&fake->send_count, address[1]);
  Bind_Function(&fake->recv_count, address[2]);
  Bind_Function(&fake->send_call, address[3]);
  Bind_Function(&fake->recv_call, address[4]);
  Bind_Function(&fake->set_send_hook, address[5]);
  return true;
}
