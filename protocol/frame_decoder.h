// Names the fields of command and reply frames, for the trace and for
// `nfcinit decode`.  Any bytes decode, however malformed: what does not fit
// its command is said so, never guessed at.
#ifndef NFCINIT_SIM_FRAME_DECODER_H
#define NFCINIT_SIM_FRAME_DECODER_H

#include <string>
#include <vector>

#include "hex.h"

// One line per group of fields, without indentation or newline:
//   DEP_REQ: length 8, group 21, code 03 (mode 0)
//   p1 11, p2 22
//   data (3): aa bb cc
std::vector<std::string> Describe_Command(const Bytes& frame);

// Replies are read in the simulated module's format (sim/README.md):
//   reply to DEP_REQ: length 6, status 00 (success)
//   data (3): aa bb cc
// Without simulated, only the common header (length, echo, status) is
// named and the rest shown as data: another module's status codes and data
// mean what that module says.
std::vector<std::string> Describe_Reply(const Bytes& reply, bool simulated = true);

// True when byte 1 is one of the command groups (20, 21): no reply of the
// simulated module echoes those codes.
bool Looks_Like_Command(const Bytes& frame);

#endif
