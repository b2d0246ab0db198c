// A 32-bit program in the helper's place that never answers its start:
// nfcinit64.dll must give up on it (bridge/helper_launch.h) and stop it.
extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

extern "C" int __stdcall Stalled_Main() {
  for (;;) Sleep(0xFFFFFFFF);
}
