// Compiled for x64 into a DLL without exports: a 64-bit nfcinit.dll or
// ANTINTERFACE.DLL that no 32-bit host can load.
int nfcinit_loader_x64_marker;
