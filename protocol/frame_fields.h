// Which field of a frame a byte belongs to, named as `nfcinit decode`
// names it, so that a replay that departs says "DEP_REQ p1" where it would
// otherwise say "byte 3".
#ifndef NFCINIT_PROTOCOL_FRAME_FIELDS_H
#define NFCINIT_PROTOCOL_FRAME_FIELDS_H

#include <cstddef>
#include <string>

#include "hex.h"

enum class Frame_Kind { kCommand, kReply };

struct Command_Info;

// The command a frame asks for; null when it asks for none.
const Command_Info* Operation_Of(const Bytes& frame);

// The operation a command frame asks for ("DEP_REQ"), or its first bytes
// when it asks for none ("frame 03 21", "frame 09 21 0f ...", "empty
// frame").
std::string Command_Name(const Bytes& frame);

// Where a reply carries a target's identifier: a successful answer to
// Find_Target or Target, laid out as the simulated module gives it (and as
// decode reads it).  False for any other reply.
bool Identifier_In_Reply(const Bytes& reply, std::size_t* at, std::size_t* length);

// Where the data of a frame begins, past its fixed fields (Find_Target's
// parameters, DEP_REQ's p1 and p2, a reply's header); its size when it
// carries none (DSL_REQ, RLS_REQ ...).
std::size_t Data_Start(Frame_Kind kind, const Bytes& frame);

// Where the first difference lies, by the layout of expected (what the
// recording holds), as decode names it, with the byte:
//   DEP_REQ p1: expected 11, got 12 (byte 3)
//   Find_Target p7: expected 0, got 2 (byte 7)
//   reply to DEP_REQ data byte 4: expected 70, got 6f (byte 7)
//   reply to Find_Target identifier byte 0: expected a1, got 00 (byte 5)
//   DSL_REQ length: expected 3, got 4 (byte 0)
//   DEP_REQ data byte 3: expected nothing, got dd (byte 8)
// "" when they are equal.
std::string Describe_Frame_Difference(Frame_Kind kind, const Bytes& expected, const Bytes& actual);

#endif
