/*
 * Names the field in which two frames first differ and shows both values.
 * Describe_Frame_Difference chooses one frame as the layout, Command_Field or Reply_Field turns
 * the byte's position into a name and a way to show it, and Value_Text prints that byte from each
 * frame. The remaining functions find the command, the identifier or the start of the data in a
 * single frame, using the same offsets. No state is kept between calls.
 */
#include "frame_fields.h"

#include <algorithm>

#include "commands.h"
#include "status_codes.h"
#include "trace_format.h"

namespace {

// How a field's value reads in decode's words.
enum class Shown_As {
  kHex,        // "11"
  kDecimal,    // "length 8"
  kLowNibble,  // "p6 c"
  kHighNibble,
};

struct Field {
  std::string name;
  // With hex as the default, a name alone in braces makes a complete field.
  Shown_As shown = Shown_As::kHex;
};

Field Indexed(const char* name, std::size_t index) {
  return {std::string(name) + " byte " + std::to_string(index)};
}

// Find_Target byte 7 holds p6 (low half) and p7 (high half): the half
// that differs is the field.
Field Find_Target_Parameter(std::size_t at, unsigned char expected, unsigned char actual) {
  static const char* const kNames[] = {"p1", "p2", "p3/p4", "p5"};
  // Bytes 3 to 6 index the names directly. Byte 8 is taken next, so that only the shared byte 7
  // reaches the nibble tests.
  if (at < kFrameHeader + 4) return {kNames[at - kFrameHeader]};
  if (at == kFindTargetData - 1) return {"p8", Shown_As::kLowNibble};
  // If both halves differ, p6 is the one named. Expected 0c against 2c gives an exclusive or of
  // 20: the low half is equal, so the field is p7, shown as 0 and 2.
  if (((expected ^ actual) & 0x0F) != 0) return {"p6", Shown_As::kLowNibble};
  return {"p7", Shown_As::kHighNibble};
}

Field Command_Field(const Bytes& frame, std::size_t at, unsigned char expected,
                    unsigned char actual) {
  // The header bytes return first, so at is 3 or more further down and the unsigned subtractions
  // cannot wrap.
  if (at == kFrameLength) return {"length", Shown_As::kDecimal};
  if (at == kFrameGroup) return {"group"};
  if (at == kFrameCode) return {"code"};
  const Command_Info* info = Operation_Of(frame);
  if (info == nullptr) return Indexed("data", at - kFrameHeader);
  switch (info->command) {
    case Command::kFindTarget:
      if (at < kFindTargetData) return Find_Target_Parameter(at, expected, actual);
      return Indexed("data", at - kFindTargetData);
    case Command::kDepReq:
      if (at < kDepData) return {at == kFrameHeader ? "p1" : "p2"};
      return Indexed("data", at - kDepData);
    case Command::kRlsReq:
      if (at < info->max_length) return {at == kFrameHeader ? "p1" : "p2"};
      break;
    case Command::kDslReq:
    case Command::kWupReq:
    case Command::kTarget:
      break;
  }
  // Reached only with at at or beyond max_length: the 3-byte commands have nothing but the header,
  // and RLS_REQ's bytes 3 and 4 have returned above. Byte 5 of an RLS_REQ is therefore "extra data
  // byte 0".
  return Indexed("extra data", at - info->max_length);
}

// The answers of Find_Target and Target, laid out as the simulated module
// gives them (frame_decoder.cpp reads them the same way); any other reply
// is a header and data.
Field Reply_Field(const Bytes& reply, std::size_t at) {
  if (at == kReplyLength) return {"length", Shown_As::kDecimal};
  if (at == kReplyEcho) return {"echo"};
  if (at == kReplyStatus) return {"status"};
  const Command_Info* info =
      reply.size() > kReplyEcho ? Find_Echoed_Command(reply[kReplyEcho]) : nullptr;
  const bool laid_out =
      info != nullptr && reply.size() > kReplyStatus && reply[kReplyStatus] == kStatusSuccess;
  std::size_t from = kReplyHeader;
  // Only the identifier length byte has to be there; unlike the decoder, this does not ask that
  // the sizes add up, so a damaged reply still gets field names. Bytes beyond the stated length
  // count as identifier bytes too.
  if (laid_out && info->command == Command::kFindTarget && reply.size() >= kReplyHeader + 2) {
    if (at == from) return {"target"};
    if (at == from + 1) return {"identifier length", Shown_As::kDecimal};
    return Indexed("identifier", at - (from + 2));
  }
  if (laid_out && info->command == Command::kTarget && reply.size() >= kReplyHeader + 3) {
    if (at == from) return {"target"};
    if (at == from + 1) return {"state"};
    if (at == from + 2) return {"identifier length", Shown_As::kDecimal};
    // From here on, from moves to the start of each part in turn. With a 4-byte identifier, bytes
    // 6 to 9 are the identifier, 10 to 15 "found with", 16 the data length, and 17 onward the
    // data.
    from += 3;
    const std::size_t identifier = reply[kReplyHeader + 2];
    if (at < from + identifier) return Indexed("identifier", at - from);
    from += identifier;
    if (at < from + 6) return Indexed("found with", at - from);
    from += 6;
    if (at == from) return {"data length", Shown_As::kDecimal};
    return Indexed("data", at - (from + 1));
  }
  return Indexed("data", at - from);
}

std::string Value_Text(const Bytes& frame, std::size_t at, Shown_As shown) {
  // When one frame is the beginning of the other, the differing byte exists only in the longer
  // one.
  if (at >= frame.size()) return "nothing";
  const unsigned char value = frame[at];
  switch (shown) {
    case Shown_As::kDecimal:
      return std::to_string(value);
    case Shown_As::kLowNibble:
      return {"0123456789abcdef"[value & 0x0F]};
    case Shown_As::kHighNibble:
      return {"0123456789abcdef"[value >> 4]};
    case Shown_As::kHex:
      break;
  }
  return Hex_Bytes(&value, 1);
}

// "reply to DEP_REQ", as decode begins a reply's fields.
std::string Reply_Name(const Bytes& reply) {
  const Command_Info* info =
      reply.size() > kReplyEcho ? Find_Echoed_Command(reply[kReplyEcho]) : nullptr;
  return info != nullptr ? std::string("reply to ") + info->name : std::string("reply");
}

}  // namespace

// The value of the length byte plays no part: three bytes and a known group and code are enough.
const Command_Info* Operation_Of(const Bytes& frame) {
  return frame.size() >= kFrameHeader ? Find_Command(frame[kFrameGroup], frame[kFrameCode])
                                      : nullptr;
}

std::string Command_Name(const Bytes& frame) {
  const Command_Info* info = Operation_Of(frame);
  if (info != nullptr) return info->name;
  if (frame.empty()) return "empty frame";
  const std::size_t shown = std::min<std::size_t>(frame.size(), kFrameHeader);
  return "frame " + Hex_Bytes(frame.data(), shown) + (frame.size() > shown ? " ..." : "");
}

// Both outputs may be written before the final size test fails, so read them only when the result
// is true.
bool Identifier_In_Reply(const Bytes& reply, std::size_t* at, std::size_t* length) {
  const Command_Info* info = reply.size() > kReplyStatus && reply[kReplyStatus] == kStatusSuccess
                                 ? Find_Echoed_Command(reply[kReplyEcho])
                                 : nullptr;
  if (info == nullptr) return false;
  if (info->command == Command::kFindTarget && reply.size() >= kReplyHeader + 2) {
    //   09 02 00 | 00 04 | a1 b2 c3 d4: position, length, identifier
    *at = kReplyHeader + 2;
    *length = reply[kReplyHeader + 1];
    return reply.size() == *at + *length;
  }
  if (info->command == Command::kTarget && reply.size() >= kReplyHeader + 3) {
    //   11 00 00 | 00 01 04 | a1 b2 c3 d4 | six parameters | 00: data count
    *at = kReplyHeader + 3;
    *length = reply[kReplyHeader + 2];
    const std::size_t data_count = *at + *length + 6;
    // The size test must come before the count is read. In the example data_count is 6 + 4 + 6 =
    // 16, byte 16 holds 00, and the reply must be 17 bytes long.
    return reply.size() > data_count && reply.size() == data_count + 1 + reply[data_count];
  }
  return false;
}

std::size_t Data_Start(Frame_Kind kind, const Bytes& frame) {
  if (kind == Frame_Kind::kReply) return std::min<std::size_t>(frame.size(), kReplyHeader);
  const Command_Info* info = Operation_Of(frame);
  // A frame with an unknown command, or too short to name one, has its data counted from just
  // after the header.
  std::size_t start = kFrameHeader;
  if (info != nullptr) {
    switch (info->command) {
      case Command::kFindTarget:
        start = kFindTargetData;
        break;
      case Command::kDepReq:
        start = kDepData;
        break;
      case Command::kDslReq:
      case Command::kWupReq:
      case Command::kRlsReq:
      case Command::kTarget:
        // Extra bytes in an overlong frame of these commands do not count as data either.
        start = frame.size();
        break;
    }
  }
  // Keeps the result usable as an offset when the frame ends early: a 4-byte DEP_REQ gives 4, not
  // 5.
  return std::min(start, frame.size());
}

std::string Describe_Frame_Difference(Frame_Kind kind, const Bytes& expected, const Bytes& actual) {
  const long difference = First_Difference(expected, actual);
  if (difference < 0) return "";
  const auto at = static_cast<std::size_t>(difference);
  const bool reply = kind == Frame_Kind::kReply;
  // Past the end of what the recording holds, the longer frame says where.
  const Bytes& layout = at < expected.size() ? expected : actual;
  // The 0 for a missing byte only helps to choose between p6 and p7; the printed text comes from
  // Value_Text, which says "nothing" instead.
  const auto Byte_At = [](const Bytes& frame, std::size_t i) -> unsigned char {
    return i < frame.size() ? frame[i] : 0;
  };
  const Field field = reply ? Reply_Field(layout, at)
                            : Command_Field(layout, at, Byte_At(expected, at), Byte_At(actual, at));
  // The name comes from expected even where the field was worked out from actual.
  const std::string named = reply ? Reply_Name(expected) : Command_Name(expected);
  return named + " " + field.name + ": expected " + Value_Text(expected, at, field.shown) +
         ", got " + Value_Text(actual, at, field.shown) + " (byte " + std::to_string(at) + ")";
}
