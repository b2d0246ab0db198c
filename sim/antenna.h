// The transfers of the simulated module: the frame goes to the module, its
// reply comes back, with the configured faults on the way and every frame
// traced.  The two Ant_ functions of the native library and of the
// stand-in ANTINTERFACE.DLL both end up here.
#ifndef NFCINIT_SIM_ANTENNA_H
#define NFCINIT_SIM_ANTENNA_H

// Takes length bytes of buffer as one frame.  Returns length, fewer bytes
// (send=short), or -1 (send=refuse, null buffer, bad settings).
int Simulated_Send(int handle, unsigned int length, const unsigned char* buffer, int wait);

// Writes the reply to the last frame sent, at most maximum bytes of it, and
// returns how many it wrote (or the fixed recv-result); -1 when no reply
// comes within wait milliseconds (none pending, reply=none, a longer
// delay, bad settings).
int Simulated_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait);

#endif
