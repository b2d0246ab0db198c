// Ant_Send and Ant_Recv as antinterface.h declares them, answered by the
// simulated module, for programs that link the module: the native nfcinit
// and the module's own tests.
#include "antenna.h"
#include "antinterface.h"

int NFCINIT_CALL Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  return Simulated_Send(handle, length, buffer, wait);
}

int NFCINIT_CALL Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  return Simulated_Recv(handle, maximum, buffer, wait);
}
