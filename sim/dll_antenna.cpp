// The stand-in ANTINTERFACE.DLL's side of nfcinit.dll's two imports.  g++
// cannot give C++ functions their MSVC-decorated names, so these have C
// names, and the .def that cmake/DevtoolAntenna.cmake writes exports them
// under the decorated ones.
#include "antenna.h"

extern "C" {

int __stdcall Simulated_Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  return Simulated_Send(handle, length, buffer, wait);
}

int __stdcall Simulated_Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer,
                                 int wait) {
  return Simulated_Recv(handle, maximum, buffer, wait);
}
}
