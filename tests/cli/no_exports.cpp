// Compiled for x64 into a DLL without exports: a 64-bit nfcinit.dll or
// ANTINTERFACE.DLL that a 32-bit nfcinit.exe cannot load.
int nfcinit_x64_marker;
