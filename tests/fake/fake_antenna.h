// A scripted antenna interface for tests: each test scripts what the next
// Ant_Send and Ant_Recv return (and the reply Ant_Recv writes), then reads
// back every call the library made.
//
// The control functions have C names so that a Windows test host can reach
// them with GetProcAddress in the stand-in ANTINTERFACE.DLL built from the
// same source.
#ifndef NFCINIT_FAKE_ANTENNA_H
#define NFCINIT_FAKE_ANTENNA_H

enum { kFakeMaxCalls = 4, kFakeBufferSize = 256 };

extern "C" {

struct Fake_Script {
  int send_result;   // what the next Ant_Send returns
  int recv_result;   // what the next Ant_Recv returns
  int reply_length;  // bytes Ant_Recv writes into its buffer (0: none)
  unsigned char reply[kFakeBufferSize];
};

// One call of Ant_Send or Ant_Recv as the fake saw it.  For Ant_Send, bytes
// holds the first `length` bytes of the frame (up to kFakeBufferSize).
struct Fake_Call {
  int handle;
  unsigned int length;  // Ant_Send's length, Ant_Recv's maximum
  int wait;
  unsigned char bytes[kFakeBufferSize];
};

typedef void (*Fake_Hook)(void* context);

// Clears the call records and the hook, and arms the script for one send and
// one receive.  Calls past the script fail (-1) but are still recorded.
void Fake_Reset(const Fake_Script* script);

int Fake_Send_Count(void);
int Fake_Recv_Count(void);
const Fake_Call* Fake_Send_Call(int index);
const Fake_Call* Fake_Recv_Call(int index);

// Runs hook once, from inside the next Ant_Send, before the frame is read:
// a stand-in for a second thread entering the library mid-transfer.
void Fake_Set_Send_Hook(Fake_Hook hook, void* context);

}  // extern "C"

#endif
