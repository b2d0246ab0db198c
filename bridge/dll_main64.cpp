// nfcinit64.dll's entry routine (/entry:DllMain; there is no C runtime).
// Loading sets up the thread-local slot of the reasons and nothing else:
// the helper starts at the first call, never in here.  Unloading ends the
// helper: asked to end, with a bounded wait.
#include <windows.h>

#include "bridge_call.h"
#include "bridge_error.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      nfcinit_bridge::Set_Module(instance);
      return nfcinit_bridge::Set_Up_Errors() ? TRUE : FALSE;
    case DLL_THREAD_DETACH:
      nfcinit_bridge::Forget_Thread_Error();
      return TRUE;
    case DLL_PROCESS_DETACH:
      // reserved is null for FreeLibrary, and not when the process ends.
      nfcinit_bridge::Stop_Bridge(reserved != nullptr);
      nfcinit_bridge::Tear_Down_Errors();
      return TRUE;
    default:
      return TRUE;
  }
}
