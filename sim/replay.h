// replay=FILE: the simulated module answers from a recorded trace
// (docs/trace-format.md) instead of its state machine.  Each send must
// offer the recorded frame and gets the recorded result; each receive gets
// the recorded result and reply bytes, so that the library reads the reply
// as it did and gives the result Library_Result (recorded_exchange.h)
// derives from the recording, whatever count the receive returned.  The
// first departure from the recording fails that transfer with one line,
// which names it as the host made it: a frame recorded further on is a
// call the host missed before it ("missed WUP_REQ recorded at line 30"),
// another operation than the recorded one an extra call ("extra DSL_REQ"),
// the same operation otherwise a changed field ("DEP_REQ p1: expected 11,
// got 12 (byte 3)"); a transfer past the end is extra too.  After a
// departure every transfer fails, without more lines.
#ifndef NFCINIT_SIM_REPLAY_H
#define NFCINIT_SIM_REPLAY_H

#include <cstddef>
#include <cstdint>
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

  // How long after its send the recording's next transfer, a receive, had
  // its reply in the host's hands, in microseconds; -1 when the next is no
  // receive or has no send before it.  That is until the thread's next
  // call after the receive (as trace stats times a reply): the module's
  // time and the host's own until it called again.  A failed receive with
  // no call after it is taken to have waited out its wait; a reply with
  // none, to have come when the receive was called.
  std::int64_t Next_Reply_Delay() const;

  // Whether the host has left the recording: every transfer fails now.
  bool Departed() const { return departed_; }

 private:
  // The lines of departures that need the recording around them.
  std::string Past_The_End(const std::string& call) const;
  std::string Missed(std::size_t found) const;

  std::string path_;
  std::vector<Traced_Transfer> transfers_;
  std::vector<std::int64_t> reply_delays_;  // for each transfer, as Next_Reply_Delay
  std::size_t next_ = 0;
  bool departed_ = false;
};

#endif
