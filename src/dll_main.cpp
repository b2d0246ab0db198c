// The DLL's entry routine.  There is no C runtime to wrap it: the loader
// calls this directly (/entry:DllMain).  The library has nothing to set up
// or release, so every notification succeeds.
#if defined(_WIN32)

typedef void* HINSTANCE;
typedef unsigned long DWORD;
typedef void* LPVOID;
typedef int BOOL;

extern "C" BOOL __stdcall DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return 1;
}

#endif
