// Ant_Send and Ant_Recv as the native library declares them, answered by
// the simulated module.
#include "antenna.h"
#include "nfcinit.h"

int NFCINIT_CALL Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  return Simulated_Send(handle, length, buffer, wait);
}

int NFCINIT_CALL Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  return Simulated_Recv(handle, maximum, buffer, wait);
}
