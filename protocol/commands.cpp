#include "commands.h"

namespace {

// By group and code; DEP_REQ's code says the mode: 03 for mode 0, 04 for
// any other.  The sizes: the frame without data, and with the most data.
constexpr Command_Info kCommands[] = {
    // generated:begin commands-cpp (from facts/operations.toml; docs/testing.md)
    {Command::kTarget, kGroupQuery, 0x00, "Target", 3, 3},
    {Command::kFindTarget, kGroupRequest, 0x02, "Find_Target", 9, 213},
    {Command::kDepReq, kGroupRequest, 0x03, "DEP_REQ", 5, 213},
    {Command::kDepReq, kGroupRequest, 0x04, "DEP_REQ", 5, 213},
    {Command::kDslReq, kGroupRequest, 0x07, "DSL_REQ", 3, 3},
    {Command::kRlsReq, kGroupRequest, 0x08, "RLS_REQ", 5, 5},
    {Command::kWupReq, kGroupRequest, 0x09, "WUP_REQ", 3, 3},
    // generated:end commands-cpp
};

}  // namespace

const Command_Info* Find_Command(unsigned char group, unsigned char code) {
  for (const Command_Info& info : kCommands)
    if (info.group == group && info.code == code) return &info;
  return nullptr;
}

// Code alone picks one row here, so a new row must not reuse a code of either group.
const Command_Info* Find_Echoed_Command(unsigned char echo) {
  for (const Command_Info& info : kCommands)
    if (info.code == echo) return &info;
  return nullptr;
}
