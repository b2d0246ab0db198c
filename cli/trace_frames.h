// The frames in the simulated module's trace, for --json.
#ifndef NFCINIT_CLI_TRACE_FRAMES_H
#define NFCINIT_CLI_TRACE_FRAMES_H

#include <string_view>

#include "hex.h"

// The frame a trace line shows: ">>> 08 21 03" one sent (*sent true),
// "<<< 03 03 00" a reply received.  False for every other line: fields,
// notes, and transfers that carried no frame ("<<< none: ...").
bool Frame_Of_Trace_Line(std::string_view line, bool* sent, Bytes* frame);

#endif
