// The frame decoder's lines for a frame, remembered: a trace repeats its
// frames, and trace pcapng and trace redact compare each record's decoded
// lines with them, which would otherwise take a good part of their time
// (docs/performance.md, "The trace subcommands on long traces").  At most a
// few thousand are kept, whatever the trace's size.
#ifndef NFCINIT_CLI_TRACE_DECODED_FRAMES_H
#define NFCINIT_CLI_TRACE_DECODED_FRAMES_H

#include <string>
#include <unordered_map>
#include <vector>

#include "hex.h"

class Decoded_Frames {
 public:
  // Describe_Command, or Describe_Reply with or without the simulated
  // module's meanings (frame_decoder.h).  Valid until the next call.
  const std::vector<std::string>& Command(const Bytes& frame);
  const std::vector<std::string>& Reply(const Bytes& reply, bool simulated);

 private:
  const std::vector<std::string>& Lines(char kind, const Bytes& frame);

  std::unordered_map<std::string, std::vector<std::string>> lines_;
};

#endif
