// nfcinit trace pcapng|stats|redact|json|from-json|follow: a recorded trace
// converted, measured, made shareable, or followed as it grows.  Each streams its trace
// (trace_files.h), holding one record at a time.
#ifndef NFCINIT_CLI_TRACE_TRACE_SUBCOMMANDS_H
#define NFCINIT_CLI_TRACE_TRACE_SUBCOMMANDS_H

#include "arguments.h"
#include "host.h"
#include "outcome.h"

// words: "trace", the subcommand's name, its arguments.  Each also takes
// "-" for TRACE (standard input) and OUT (standard output).
Outcome Trace_Pcapng(Host& host, const Words& words);
Outcome Trace_Stats(Host& host, const Words& words);
Outcome Trace_Redact(Host& host, const Words& words);
// trace json TRACE [OUT] (trace_json.cpp), trace from-json JSON [OUT]
// (trace_from_json.cpp), trace follow [--new] TRACE (trace_follow_command.cpp).
Outcome Trace_Json(Host& host, const Words& words);
Outcome Trace_From_Json(Host& host, const Words& words);
Outcome Trace_Follow(Host& host, const Words& words);

// What the trace subcommands share (trace_command.cpp).
class Trace_Input;
class Trace_Output;
class Trace_Sink;

// The words after "trace", the first of them "trace NAME" for messages;
// Usage_Error unless minimum to maximum arguments follow NAME.
Words Trace_Arguments(const Words& words, std::size_t minimum, std::size_t maximum,
                      const std::string& usage);

// Streams the whole of input into sink; Usage_Error (after abandoning
// output, if any) when it is malformed, cannot be read to its end, or
// holds no trace at all.
void Read_Whole_Trace(Trace_Input* input, Trace_Sink* sink, Trace_Output* output,
                      const std::string& subcommand);

#endif
