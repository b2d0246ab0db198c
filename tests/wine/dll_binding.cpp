#include "dll_binding.h"

#include "wine_ok.h"

const Published_Export kPublishedExports[6] = {
    {"?Find_Target@@YGHHEEEEEEEEEPAE@Z", 1},
    {"?DEP_REQ@@YGHHEEEEPAE@Z", 2},
    {"?RLS_REQ@@YGHHEE@Z", 3},
    {"?DSL_REQ@@YGHH@Z", 4},
    {"?WUP_REQ@@YGHH@Z", 5},
    {"?Target@@YGHHPAE@Z", 6},
};

namespace {

template <typename Function>
void Bind(Function* slot, FARPROC address) {
  // Through the generic function pointer type, which any function type may
  // be cast to and from.
  *slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

void Fill(Operations* operations, const FARPROC (&address)[6]) {
  Bind(&operations->find_target, address[0]);
  Bind(&operations->dep_req, address[1]);
  Bind(&operations->rls_req, address[2]);
  Bind(&operations->dsl_req, address[3]);
  Bind(&operations->wup_req, address[4]);
  Bind(&operations->target, address[5]);
}

}  // namespace

bool Resolve_Operations(HMODULE nfcinit, Operations* by_name, Operations* by_ordinal,
                        const char* file, int line) {
  FARPROC named[6], numbered[6];
  bool all = true;
  for (int i = 0; i < 6; ++i) {
    const Published_Export& e = kPublishedExports[i];
    named[i] = GetProcAddress(nfcinit, e.name);
    numbered[i] = GetProcAddress(nfcinit, MAKEINTRESOURCEA(e.ordinal));
    all &= ok_at(file, line, named[i] != nullptr, "no export named %s", e.name);
    all &= ok_at(file, line, numbered[i] != nullptr, "no export at ordinal %u (%s)", e.ordinal,
                 e.name);
    all &= ok_at(file, line, named[i] == numbered[i], "%s is at %p by name but %p by ordinal %u",
                 e.name, reinterpret_cast<void*>(named[i]), reinterpret_cast<void*>(numbered[i]),
                 e.ordinal);
  }
  if (!all) return false;
  Fill(by_name, named);
  Fill(by_ordinal, numbered);
  return true;
}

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
  Bind(&fake->reset, address[0]);
  Bind(&fake->send_count, address[1]);
  Bind(&fake->recv_count, address[2]);
  Bind(&fake->send_call, address[3]);
  Bind(&fake->recv_call, address[4]);
  Bind(&fake->set_send_hook, address[5]);
  return true;
}

bool Load(Loaded* loaded, const char* file, int line) {
  loaded->module = LoadLibraryA("nfcinit.dll");
  if (!ok_at(file, line, loaded->module != nullptr, "LoadLibrary(nfcinit.dll) failed: error %lu",
             GetLastError()))
    return false;
  return Resolve_Operations(loaded->module, &loaded->by_name, &loaded->by_ordinal, file, line) &&
         Resolve_Fake(&loaded->fake, file, line);
}
