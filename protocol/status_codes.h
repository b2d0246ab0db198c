// The simulated module's status codes (byte 2 of its replies).  The library
// passes status codes through without giving them a meaning; these are the
// simulator's own.  Status_Codes() is their one table: the messages of the
// tools, `nfcinit help status` and the table of docs/simulated-module.md
// (generated from it) all come from there.
#ifndef NFCINIT_SIM_STATUS_CODES_H
#define NFCINIT_SIM_STATUS_CODES_H

#include <vector>

enum Sim_Status : unsigned char {
  kStatusSuccess = 0x00,
  // The frame itself is wrong.
  kStatusLengthMismatch = 0x11,
  kStatusUnknownCommand = 0x12,
  kStatusBadFrameSize = 0x13,
  kStatusBadParameter = 0x14,
  // The frame is fine but makes no sense in the module's state.
  kStatusNoTarget = 0x21,
  kStatusNoActiveTarget = 0x22,
  kStatusTargetDeselected = 0x23,
  kStatusTargetAwake = 0x24,
  kStatusTargetHeld = 0x25,
};

struct Status_Code {
  Sim_Status code;
  const char* meaning;     // short, as messages show it: "no active target (Find_Target first)"
  const char* given_when;  // the frames that get it; `code` in backquotes
};

// Every status the simulator sends, in the order its checks run: each
// frame gets the first that applies.
const std::vector<Status_Code>& Status_Codes();

// The meaning of status, or null for a code the simulator never sends.
const char* Status_Meaning(unsigned char status);

#endif
