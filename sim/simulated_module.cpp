#include "simulated_module.h"

#include "commands.h"
#include "status_codes.h"

namespace {

Bytes Reply(unsigned char echo, unsigned char status, const Bytes& data = {}) {
  Bytes reply = {static_cast<unsigned char>(kReplyHeader + data.size()), echo, status};
  reply.insert(reply.end(), data.begin(), data.end());
  return reply;
}

// A Find_Target field of a presence nibble and a value nibble: 1 and any
// value, or 0 and 0.
bool Valid_Optional_Field(unsigned char field) {
  const int presence = field >> 4;
  return presence == 1 || field == 0x00;
}

// Bytes 4, 5 and 8 of a Find_Target frame.
bool Valid_Find_Target_Fields(const Bytes& frame) {
  return Valid_Optional_Field(frame[4]) && Valid_Optional_Field(frame[5]) && (frame[8] >> 4) == 0;
}

}  // namespace

Bytes Simulated_Module::Answer(const Bytes& frame) {
  // Checked in this order, so that each malformed frame gets one status.
  if (frame.empty()) return Reply(kEchoNoCommand, kStatusBadFrameSize);
  const Command_Info* info =
      frame.size() >= kFrameHeader ? Find_Command(frame[kFrameGroup], frame[kFrameCode]) : nullptr;
  echo_ = info != nullptr ? info->code : kEchoNoCommand;
  if (frame[kFrameLength] != frame.size()) return Reply(echo_, kStatusLengthMismatch);
  if (frame.size() < kFrameHeader) return Reply(echo_, kStatusBadFrameSize);
  if (info == nullptr) return Reply(echo_, kStatusUnknownCommand);
  if (frame.size() < info->min_length || frame.size() > info->max_length)
    return Reply(echo_, kStatusBadFrameSize);

  switch (info->command) {
    case Command::kFindTarget:
      return Find_Target(frame);
    case Command::kDepReq:
      return Exchange_Data(frame);
    case Command::kDslReq:
      return Deselect();
    case Command::kWupReq:
      return Wake_Up();
    case Command::kRlsReq:
      return Release();
    case Command::kTarget:
      return Describe_Target();
  }
  return Reply(echo_, kStatusUnknownCommand);
}

// Byte 3 names the target by its position in the field, from 0.
//   >>> 09 21 02 00 00 00 00 00 00
//   <<< 09 02 00 00 04 a1 b2 c3 d4     target 0, identifier a1 b2 c3 d4
Bytes Simulated_Module::Find_Target(const Bytes& frame) {
  if (!Valid_Find_Target_Fields(frame)) return Reply(echo_, kStatusBadParameter);
  if (Holds_Target()) return Reply(echo_, kStatusTargetHeld);
  const std::size_t position = frame[3];
  if (position >= field_.size()) return Reply(echo_, kStatusNoTarget);

  state_ = Target_State::kActive;
  position_ = position;
  found_with_.assign(frame.begin() + kFrameHeader, frame.begin() + kFindTargetData);
  found_data_.assign(frame.begin() + kFindTargetData, frame.end());
  const Bytes& identifier = field_[position_];
  Bytes found = {static_cast<unsigned char>(position_),
                 static_cast<unsigned char>(identifier.size())};
  found.insert(found.end(), identifier.begin(), identifier.end());
  return Reply(echo_, kStatusSuccess, found);
}

// The target's application echoes what it receives, in either mode.
//   >>> 08 21 03 11 22 aa bb cc
//   <<< 06 03 00 aa bb cc
Bytes Simulated_Module::Exchange_Data(const Bytes& frame) {
  if (!Holds_Target()) return Reply(echo_, kStatusNoActiveTarget);
  if (state_ == Target_State::kDeselected) return Reply(echo_, kStatusTargetDeselected);
  return Reply(echo_, kStatusSuccess, Bytes(frame.begin() + kDepData, frame.end()));
}

Bytes Simulated_Module::Deselect() {
  if (!Holds_Target()) return Reply(echo_, kStatusNoActiveTarget);
  if (state_ == Target_State::kDeselected) return Reply(echo_, kStatusTargetDeselected);
  state_ = Target_State::kDeselected;
  return Reply(echo_, kStatusSuccess);
}

Bytes Simulated_Module::Wake_Up() {
  if (!Holds_Target()) return Reply(echo_, kStatusNoActiveTarget);
  if (state_ != Target_State::kDeselected) return Reply(echo_, kStatusTargetAwake);
  state_ = Target_State::kWoken;
  return Reply(echo_, kStatusSuccess);
}

// A deselected target does not listen until it is woken.
Bytes Simulated_Module::Release() {
  if (!Holds_Target()) return Reply(echo_, kStatusNoActiveTarget);
  if (state_ == Target_State::kDeselected) return Reply(echo_, kStatusTargetDeselected);
  state_ = Target_State::kReleased;
  return Reply(echo_, kStatusSuccess);
}

// Position, state, identifier, and what Find_Target found it with:
//   >>> 03 20 00
//   <<< 11 00 00 00 01 04 a1 b2 c3 d4 00 00 00 00 00 00 00
//       position 0, active, identifier (4) a1 b2 c3 d4,
//       parameters 00 00 00 00 00 00, data (0)
Bytes Simulated_Module::Describe_Target() const {
  if (!Holds_Target()) return Reply(echo_, kStatusNoActiveTarget);
  const Bytes& identifier = field_[position_];
  Bytes description = {static_cast<unsigned char>(position_), static_cast<unsigned char>(state_),
                       static_cast<unsigned char>(identifier.size())};
  description.insert(description.end(), identifier.begin(), identifier.end());
  description.insert(description.end(), found_with_.begin(), found_with_.end());
  description.push_back(static_cast<unsigned char>(found_data_.size()));
  description.insert(description.end(), found_data_.begin(), found_data_.end());
  return Reply(echo_, kStatusSuccess, description);
}
