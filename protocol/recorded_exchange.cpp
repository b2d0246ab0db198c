#include "recorded_exchange.h"

#include <algorithm>

#include "commands.h"
#include "frame_fields.h"

int Library_Result(const Recorded_Exchange& exchange) {
  const Trace_Transfer& send = exchange.send->transfer;
  if (send.result < 0 || static_cast<unsigned int>(send.result) != send.size) return -1;
  if (exchange.recv == nullptr || exchange.recv->transfer.result < 0) return -1;
  Bytes header = exchange.recv->transfer.bytes;
  header.resize(kReplyHeader, 0x00);
  if (header[kReplyLength] < kReplyHeader) return -1;
  return header[kReplyStatus];
}

std::string Reply_Difference(const Trace_Transfer& recorded, const Bytes& read) {
  const bool whole = recorded.shown == Trace_Shown::kLength ||
                     recorded.shown == Trace_Shown::kMaximum || recorded.result < 0;
  if (whole) return Describe_Frame_Difference(Frame_Kind::kReply, recorded.bytes, read);
  // The start of what was read, as long as what the record shows.
  const auto known = static_cast<std::ptrdiff_t>(std::min(recorded.bytes.size(), read.size()));
  return Describe_Frame_Difference(Frame_Kind::kReply, recorded.bytes,
                                   Bytes(read.begin(), read.begin() + known));
}
