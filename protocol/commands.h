// The commands of the module's host protocol: group, code, name and the
// frame sizes each one allows, from facts/operations.toml.  Shared by the
// simulated module, which answers them, and the frame decoder, which names
// them.
#ifndef NFCINIT_SIM_COMMANDS_H
#define NFCINIT_SIM_COMMANDS_H

#include <cstddef>

enum class Command {
  // generated:begin commands-enum-cpp (from facts/operations.toml; docs/testing.md)
  kFindTarget,
  kDepReq,
  kRlsReq,
  kDslReq,
  kWupReq,
  kTarget,
  // generated:end commands-enum-cpp
};

struct Command_Info {
  Command command;
  unsigned char group;
  unsigned char code;
  const char* name;
  std::size_t min_length;  // whole frame, length byte included
  std::size_t max_length;
};

constexpr unsigned char kGroupQuery = 0x20;
constexpr unsigned char kGroupRequest = 0x21;

// Where the fixed fields of the command frames sit.
enum : std::size_t {
  kFrameLength = 0,
  kFrameGroup = 1,
  kFrameCode = 2,
  kFrameHeader = 3,
  kFindTargetData = 9,  // bytes 3..8 are the six parameter bytes
  kDepData = 5,         // bytes 3, 4 are p1, p2
};

// The reply frame: length, echo, status, data.  The echo byte carries the
// code of the command answered, or kEchoNoCommand.
enum : std::size_t {
  kReplyLength = 0,
  kReplyEcho = 1,
  kReplyStatus = 2,
  kReplyHeader = 3,
};
constexpr unsigned char kEchoNoCommand = 0xFF;

// The longest frame either way: its length byte counts it.
enum : std::size_t { kMaxFrame = 255 };

// The longest command frame the module takes: its receive area holds 213
// bytes, as the library's transmit area does.
enum : std::size_t { kMaxCommandFrame = 213 };

// Null for an unknown group or code.
const Command_Info* Find_Command(unsigned char group, unsigned char code);

// The command whose code a reply echoes; null for kEchoNoCommand or a code
// no command has.  (Codes are unique across both groups.)
const Command_Info* Find_Echoed_Command(unsigned char echo);

#endif
