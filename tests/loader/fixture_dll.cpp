// Stand-ins for nfcinit.dll that the loader must turn down: functions the
// generated .def files export under the six decorated names, at ordinals
// set right or wrong, and (with REFUSE_TO_LOAD) an entry routine that fails
// the load.  The loader refuses each before any operation is called, so the
// functions only need addresses of their own.
#include <windows.h>

extern "C" {

int Fixture_Export_1() { return 1; }
int Fixture_Export_2() { return 2; }
int Fixture_Export_3() { return 3; }
int Fixture_Export_4() { return 4; }
int Fixture_Export_5() { return 5; }
int Fixture_Export_6() { return 6; }

#ifdef REFUSE_TO_LOAD
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return reason != DLL_PROCESS_ATTACH; }
#endif
}
