/*
 * Judges a recorded exchange by a chain of checks, where the first that applies decides. The
 * status is taken only once that chain finds no failure, and both steps see the reply through the
 * same padded header. Comparing a reply read again is separate and works on the raw recorded
 * bytes, not the padded ones.
 */
#include "recorded_exchange.h"

#include <algorithm>

#include "commands.h"
#include "frame_fields.h"

namespace {

// The reply's header as the library reads it: cleared before the receive,
// so a byte the record does not show is 00.
Bytes Header_Read(const Trace_Transfer& recv) {
  // The minimum keeps the end iterator inside a record shorter than the header; a longer one is
  // cut to it.
  Bytes header(recv.bytes.begin(),
               recv.bytes.begin() + static_cast<std::ptrdiff_t>(
                                        std::min<std::size_t>(recv.bytes.size(), kReplyHeader)));
  header.resize(kReplyHeader, 0x00);
  return header;
}

}  // namespace

const char* Exchange_Failure_Name(Exchange_Failure failure) {
  switch (failure) {
    // Breaks to the return below, which also serves values outside the enumeration.
    case Exchange_Failure::kNone:
      break;
    case Exchange_Failure::kSendFailed:
      return "send failed";
    case Exchange_Failure::kSendNotWhole:
      return "send not whole";
    case Exchange_Failure::kNoReceive:
      return "no receive";
    case Exchange_Failure::kReceiveFailed:
      return "receive failed";
    case Exchange_Failure::kNoStatus:
      return "reply without status";
  }
  return "none";
}

// exchange.send must not be null; recv may be, and is tested before its first use.
Exchange_Failure Failure_Of(const Recorded_Exchange& exchange) {
  const Trace_Transfer& send = exchange.send->transfer;
  if (send.result < 0) return Exchange_Failure::kSendFailed;
  // Negative results have already returned, so the cast cannot turn -1 into a huge count.
  if (static_cast<unsigned int>(send.result) != send.size) return Exchange_Failure::kSendNotWhole;
  if (exchange.recv == nullptr) return Exchange_Failure::kNoReceive;
  if (exchange.recv->transfer.result < 0) return Exchange_Failure::kReceiveFailed;
  if (Header_Read(exchange.recv->transfer)[kReplyLength] < kReplyHeader)
    return Exchange_Failure::kNoStatus;
  return Exchange_Failure::kNone;
}

int Library_Result(const Recorded_Exchange& exchange) {
  // Passing this check also guarantees that recv is not null below.
  if (Failure_Of(exchange) != Exchange_Failure::kNone) return -1;
  return Header_Read(exchange.recv->transfer)[kReplyStatus];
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
