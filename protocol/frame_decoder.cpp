/*
 * Turns the raw bytes of a command or a reply into lines of text. Both entry points turn away an
 * empty frame, look the command up in the table, write the header line, note a wrong length byte
 * and then leave the remaining fields to a helper for that command. The command helpers index
 * fixed offsets unchecked, so the size test in Describe_Command has to come first. The reply
 * helpers test sizes themselves and add no line before they are sure of the layout, which lets
 * Describe_Reply fall back to plain data.
 */
#include "frame_decoder.h"

#include <cstddef>

#include "commands.h"
#include "target_state.h"
#include "status_codes.h"

namespace {

using Lines = std::vector<std::string>;

std::string Byte_Text(unsigned char value) { return Hex_Bytes(&value, 1); }

// Takes the low half only, so callers shift first to get the high half: for 2c, the value itself
// gives "c" and value >> 4 gives "2".
std::string Nibble_Text(int value) { return {"0123456789abcdef"[value & 0x0F]}; }

// "data (3): aa bb cc" for bytes from..end of frame; "no data" for none.
std::string Data_Text(const Bytes& frame, std::size_t from) {
  // Also keeps the unsigned subtraction below from wrapping when from lies past the end.
  if (from >= frame.size()) return "no data";
  const std::size_t count = frame.size() - from;
  return "data (" + std::to_string(count) + "): " + Hex_Bytes(frame.data() + from, count);
}

// Needs at least one byte. Group and code are added only as far as the frame reaches, so a frame
// cut short still shows what it has.
std::string Header_Fields(const Bytes& frame) {
  std::string text = "length " + std::to_string(frame[kFrameLength]);
  if (frame.size() > kFrameGroup) text += ", group " + Byte_Text(frame[kFrameGroup]);
  if (frame.size() > kFrameCode) text += ", code " + Byte_Text(frame[kFrameCode]);
  return text;
}

// The length byte counts itself, so it is compared with the whole size: 04 21 07 gives "length
// byte says 4 but there are 3 bytes". This only adds a note; the decoding goes by the real size.
// The frame must not be empty.
void Note_Length_Mismatch(const Bytes& frame, Lines* lines) {
  if (frame[kFrameLength] != frame.size())
    lines->push_back("length byte says " + std::to_string(frame[kFrameLength]) + " but there " +
                     (frame.size() == 1 ? std::string("is 1 byte")
                                        : "are " + std::to_string(frame.size()) + " bytes"));
}

// A presence nibble and a value nibble: "present, 7", "absent", or the byte
// itself when it is neither.
std::string Optional_Field(unsigned char field) {
  if (field == 0x00) return "absent";
  // 17 reads "present, 7". 20 is malformed with presence nibble 2, and so is 07 with presence
  // nibble 0, because only 00 counts as absent.
  if (field >> 4 == 1) return "present, " + Nibble_Text(field);
  return Byte_Text(field) + " (malformed: presence nibble " + Nibble_Text(field >> 4) + ")";
}

// Reads bytes 3 to 8 unchecked, relying on the 9-byte minimum in the command table. Byte 7 holds
// two fields: 2c there reads "p6 c, p7 2".
void Describe_Find_Target(const Bytes& frame, Lines* lines) {
  std::string fields = "p1 " + Byte_Text(frame[3]) + ", p2 " + Optional_Field(frame[4]) +
                       ", p3/p4 " + Optional_Field(frame[5]) + ", p5 " + Byte_Text(frame[6]) +
                       ", p6 " + Nibble_Text(frame[7]) + ", p7 " + Nibble_Text(frame[7] >> 4) +
                       ", p8 " + Nibble_Text(frame[8]);
  if (frame[8] >> 4 != 0) fields += " (malformed: high nibble " + Nibble_Text(frame[8] >> 4) + ")";
  lines->push_back(fields);
  lines->push_back(Data_Text(frame, kFindTargetData));
}

void Describe_Dep_Req(const Bytes& frame, Lines* lines) {
  lines->push_back("p1 " + Byte_Text(frame[3]) + ", p2 " + Byte_Text(frame[4]));
  lines->push_back(Data_Text(frame, kDepData));
}

// The status appears in hex and then in decimal, so 10 reads "status 10 (16)". A status without a
// known meaning keeps just the numbers.
std::string Status_Text(unsigned char status, bool simulated) {
  std::string text = "status " + Byte_Text(status) + " (" + std::to_string(status) + ")";
  const char* meaning = simulated ? Status_Meaning(status) : nullptr;
  if (meaning != nullptr) text += ": " + std::string(meaning);
  return text;
}

std::string Target_Name(unsigned char state) {
  // The byte comes straight from the reply and may match no enumerator, so the default case is
  // needed.
  switch (static_cast<Target_State>(state)) {
    case Target_State::kActive:
      return "active";
    case Target_State::kDeselected:
      return "deselected";
    case Target_State::kWoken:
      return "woken";
    default:
      return "state " + Byte_Text(state) + " (unknown)";
  }
}

// Find_Target's answer: position, identifier length, identifier.
bool Describe_Found(const Bytes& reply, Lines* lines) {
  // The first test makes the identifier length readable; the second wants the identifier to end
  // exactly where the reply does. A 4-byte identifier needs 3 + 2 + 4 = 9 bytes.
  if (reply.size() < kReplyHeader + 2) return false;
  const std::size_t length = reply[kReplyHeader + 1];
  if (reply.size() != kReplyHeader + 2 + length) return false;
  lines->push_back("found target " + std::to_string(reply[kReplyHeader]) + ", identifier (" +
                   std::to_string(length) +
                   "): " + Hex_Bytes(reply.data() + kReplyHeader + 2, length));
  return true;
}

// Target's answer: position, state, identifier length, identifier, the six
// parameter bytes of Find_Target, data count, data.
bool Describe_Description(const Bytes& reply, Lines* lines) {
  std::size_t at = kReplyHeader;
  if (reply.size() < at + 3) return false;
  const unsigned char position = reply[at];
  const unsigned char state = reply[at + 1];
  const std::size_t id_length = reply[at + 2];
  at += 3;
  // Must pass before the data count is read: six parameter bytes and the count have to follow the
  // identifier. With a 4-byte identifier, at is 6 here and the reply needs at least 17 bytes.
  if (reply.size() < at + id_length + 6 + 1) return false;
  const std::size_t id_at = at;
  at += id_length;
  const std::size_t parameters_at = at;
  at += 6;
  // Leaves at on the first data byte: with a 4-byte identifier the count is byte 16 and the data
  // starts at 17. A count of 0 is valid and reads "no data".
  const std::size_t data_length = reply[at++];
  if (reply.size() != at + data_length) return false;
  lines->push_back("target " + std::to_string(position) + ", " + Target_Name(state) +
                   ", identifier (" + std::to_string(id_length) +
                   "): " + Hex_Bytes(reply.data() + id_at, id_length));
  lines->push_back("found with " + Hex_Bytes(reply.data() + parameters_at, 6) + ", " +
                   Data_Text(reply, at));
  return true;
}

}  // namespace

bool Looks_Like_Command(const Bytes& frame) {
  return frame.size() > kFrameGroup &&
         (frame[kFrameGroup] == kGroupQuery || frame[kFrameGroup] == kGroupRequest);
}

std::vector<std::string> Describe_Command(const Bytes& frame) {
  if (frame.empty()) return {"empty frame"};
  const Command_Info* info =
      frame.size() >= kFrameHeader ? Find_Command(frame[kFrameGroup], frame[kFrameCode]) : nullptr;
  Lines lines;
  if (info == nullptr) {
    lines.push_back(std::string(frame.size() < kFrameHeader ? "too short for a command: "
                                                            : "unknown command: ") +
                    Header_Fields(frame));
    Note_Length_Mismatch(frame, &lines);
    return lines;
  }
  std::string first = std::string(info->name) + ": " + Header_Fields(frame);
  if (info->command == Command::kDepReq)
    first += info->code == 0x03 ? " (mode 0)" : " (mode other than 0)";
  lines.push_back(first);
  Note_Length_Mismatch(frame, &lines);
  // Measures the bytes really there, not the length byte. A short frame stops here, since the
  // helpers below would read past its end; a long one goes on, because its fixed fields are all
  // present.
  if (frame.size() < info->min_length || frame.size() > info->max_length) {
    const std::string sizes =
        info->min_length == info->max_length
            ? "exactly " + std::to_string(info->min_length)
            : std::to_string(info->min_length) + " to " + std::to_string(info->max_length);
    lines.push_back(std::to_string(frame.size()) + " bytes; " + info->name + " takes " + sizes);
    if (frame.size() < info->min_length) return lines;
  }
  switch (info->command) {
    case Command::kFindTarget:
      Describe_Find_Target(frame, &lines);
      break;
    case Command::kDepReq:
      Describe_Dep_Req(frame, &lines);
      break;
    case Command::kRlsReq:
      lines.push_back("p1 " + Byte_Text(frame[3]) + ", p2 " + Byte_Text(frame[4]));
      break;
    case Command::kDslReq:
    case Command::kWupReq:
    case Command::kTarget:
      break;
  }
  // Only fixed-size commands need this, as the others already show everything after their fields
  // as data. A DSL_REQ of 5 bytes lists bytes 3 and 4 as extra.
  if (frame.size() > info->max_length && info->min_length == info->max_length)
    lines.push_back("extra " + Data_Text(frame, info->max_length));
  return lines;
}

std::vector<std::string> Describe_Reply(const Bytes& reply, bool simulated) {
  if (reply.empty()) return {"empty reply"};
  const Command_Info* info =
      reply.size() > kReplyEcho ? Find_Echoed_Command(reply[kReplyEcho]) : nullptr;
  std::string answered = "reply";
  if (info != nullptr) {
    answered += " to " + std::string(info->name);
  } else if (reply.size() > kReplyEcho) {
    answered += reply[kReplyEcho] == kEchoNoCommand
                    ? " to a frame naming no command"
                    : " echoing " + Byte_Text(reply[kReplyEcho]) + " (no such command)";
  }
  Lines lines;
  std::string first = answered + ": length " + std::to_string(reply[kReplyLength]);
  // A length byte below 3 ends the decoding even if more bytes are there, because the reply then
  // does not claim to have a status.
  if (reply.size() < kReplyHeader || reply[kReplyLength] < kReplyHeader) {
    lines.push_back(first + ", too short to carry a status");
    Note_Length_Mismatch(reply, &lines);
    return lines;
  }
  lines.push_back(first + ", " + Status_Text(reply[kReplyStatus], simulated));
  Note_Length_Mismatch(reply, &lines);
  // A bare header is complete for any command. Without this return, a reply with no data would be
  // reported below as not in the simulator's format.
  if (reply.size() == kReplyHeader) return lines;

  if (!simulated) {
    lines.push_back(Data_Text(reply, kReplyHeader));
    return lines;
  }
  // Stays false for a status other than success, an unknown echo, a command with no data in its
  // answer, or a layout that does not fit. The bytes are then shown undivided.
  bool described = false;
  if (reply[kReplyStatus] == kStatusSuccess && info != nullptr) {
    switch (info->command) {
      case Command::kFindTarget:
        described = Describe_Found(reply, &lines);
        break;
      case Command::kTarget:
        described = Describe_Description(reply, &lines);
        break;
      case Command::kDepReq:
        lines.push_back(Data_Text(reply, kReplyHeader));
        described = true;
        break;
      case Command::kDslReq:
      case Command::kWupReq:
      case Command::kRlsReq:
        break;
    }
  }
  if (!described)
    lines.push_back(Data_Text(reply, kReplyHeader) + " (not in the simulator's format)");
  return lines;
}
