#include "frames.h"

#include "antinterface.h"
#include "nfcinit.h"

namespace nfcinit {

unsigned char Tx_Frame[kTxFrameSize];
unsigned char Rx_Frame[kRxFrameSize];

bool Library_Busy;

int Exchange(int handle, unsigned char* frame, unsigned char* reply) {
  const unsigned int length = frame[0];
  if (Ant_Send(handle, length, frame, kTransferWait) != static_cast<int>(length))
    return NFCINIT_FAILED;
  // A receive may succeed without writing anything; an earlier reply's
  // header must not then pass for this one's.
  for (int i = 0; i < kReplyHeaderSize; ++i) reply[i] = 0;
  if (Ant_Recv(handle, kReplyMaximum, reply, kTransferWait) < 0) return NFCINIT_FAILED;
  return 0;
}

int Request_Status(int handle) {
  if (Exchange(handle, Tx_Frame, Rx_Frame) != 0) return NFCINIT_FAILED;
  if (Rx_Frame[0] < kReplyHeaderSize) return NFCINIT_FAILED;
  return Rx_Frame[2];
}

}  // namespace nfcinit
