// Stand-ins for nfcinit.dll that the loader must turn down: the six
// operations under their decorated names, at ordinals the .def files set
// right or wrong, and (with REFUSE_TO_LOAD) an entry routine that fails
// the load.  Each operation answers a status of its own.
#include <windows.h>

extern "C" {

int __stdcall Fixture_Find_Target(int, unsigned char, unsigned char, unsigned char, unsigned char,
                                  unsigned char, unsigned char, unsigned char, unsigned char,
                                  unsigned char, unsigned char*) {
  return 0x61;
}
int __stdcall Fixture_Dep_Req(int, unsigned char, unsigned char, unsigned char, unsigned char,
                              unsigned char*) {
  return 0x62;
}
int __stdcall Fixture_Rls_Req(int, unsigned char, unsigned char) { return 0x63; }
int __stdcall Fixture_Dsl_Req(int) { return 0x64; }
int __stdcall Fixture_Wup_Req(int) { return 0x65; }
int __stdcall Fixture_Target(int, unsigned char*) { return 0x66; }

#ifdef REFUSE_TO_LOAD
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return reason != DLL_PROCESS_ATTACH; }
#endif
}
