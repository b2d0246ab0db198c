// The simulated module's status codes (byte 2 of its replies).  The library
// passes status codes through without giving them a meaning; these are the
// simulator's own, documented in sim/README.md.
#ifndef NFCINIT_SIM_STATUS_CODES_H
#define NFCINIT_SIM_STATUS_CODES_H

enum Sim_Status : unsigned char {
  kStatusSuccess = 0x00,
  // The frame itself is wrong.
  kStatusLengthMismatch = 0x11,  // length byte is not the number of bytes sent
  kStatusUnknownCommand = 0x12,  // no command has this group and code
  kStatusBadFrameSize = 0x13,    // too short (or too long) for its command
  kStatusBadParameter = 0x14,    // a Find_Target nibble field out of its range
  // The frame is fine but makes no sense in the module's state.
  kStatusNoTarget = 0x21,          // no target in the field at that position
  kStatusNoActiveTarget = 0x22,    // needs a found target: Find_Target first
  kStatusTargetDeselected = 0x23,  // the target sleeps: WUP_REQ first
  kStatusTargetAwake = 0x24,       // WUP_REQ needs a deselected target
  kStatusTargetHeld = 0x25,        // Find_Target needs RLS_REQ of the last one
};

// A short meaning ("no active target"), or null for a code the simulator
// never sends.
const char* Status_Meaning(unsigned char status);

#endif
