/*
 * Keeps one constant table of commands and searches it from the top, by group and code for command
 * frames or by code alone for echoes. The pointers returned are to static rows, so nobody frees
 * them.
 */
#include "commands.h"

namespace {

// DEP_REQ's code says the mode: 03 for mode 0, 04 for any other.
constexpr Command_Info kCommands[] = {
    {Command::kFindTarget, kGroupRequest, 0x02, "Find_Target", 9, kMaxCommandFrame},
    {Command::kDepReq, kGroupRequest, 0x03, "DEP_REQ", 5, kMaxCommandFrame},
    {Command::kDepReq, kGroupRequest, 0x04, "DEP_REQ", 5, kMaxCommandFrame},
    {Command::kDslReq, kGroupRequest, 0x07, "DSL_REQ", 3, 3},
    {Command::kRlsReq, kGroupRequest, 0x08, "RLS_REQ", 5, 5},
    {Command::kWupReq, kGroupRequest, 0x09, "WUP_REQ", 3, 3},
    {Command::kTarget, kGroupQuery, 0x00, "Target", 3, 3},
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
