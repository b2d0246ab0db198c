// replay=FILE: the simulated module answers from a recorded trace
// (docs/trace-format.md) instead of its state machine.  Each send must
// offer the recorded frame and gets the recorded result; each receive gets
// the recorded result and reply bytes, so that the library reads the reply
// as it did and gives the result Library_Result (recorded_exchange.h)
// derives from the recording, whatever count the receive returned.  The
// first departure from the recording fails that transfer with one line,
// and so does a transfer past its end; after a departure every transfer
// fails, without more lines.
#ifndef NFCINIT_SIM_REPLAY_H
#define NFCINIT_SIM_REPLAY_H

#include <cstddef>
#include <string>
#include <vector>

#include "trace_format.h"

class Replay {
 public:
  // Reads the recording; "" or what is wrong with it.
  std::string Load(const std::string& path);

  // The recorded result of this transfer, or -1 with *failure set to the
  // one line that says why (left empty when that was said before).
  int Send(unsigned int length, const unsigned char* buffer, std::string* failure);
  int Recv(unsigned int maximum, unsigned char* buffer, std::string* failure);

 private:
  // The next recorded transfer, if it is a call of that kind; else null
  // and *failure says why.
  const Traced_Transfer* Next(Trace_Call call, std::string* failure);

  std::string path_;
  std::vector<Traced_Transfer> transfers_;
  std::size_t next_ = 0;
  bool departed_ = false;
};

#endif
