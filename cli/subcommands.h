// The subcommands of nfcinit.  Each takes its words (its own name first)
// and returns how it ended; bad arguments throw Usage_Error, an unusable
// library Setup_Error.
#ifndef NFCINIT_CLI_SUBCOMMANDS_H
#define NFCINIT_CLI_SUBCOMMANDS_H

#include <string>

#include "arguments.h"
#include "host.h"
#include "outcome.h"

// The six operations.
Outcome Find_Target_Command(Host& host, const Words& words);
Outcome Dep_Command(Host& host, const Words& words);
Outcome Dsl_Command(Host& host, const Words& words);
Outcome Wup_Command(Host& host, const Words& words);
Outcome Rls_Command(Host& host, const Words& words);
Outcome Target_Command(Host& host, const Words& words);

Outcome Session_Command(Host& host, const Words& words);
Outcome Run_Command(Host& host, const Words& words);
// run --from-trace FILE (from_trace.cpp).
Outcome Run_From_Trace(Host& host, const Words& words);
Outcome Decode_Command(Host& host, const Words& words);
// nfcinit check (check/check.cpp).
Outcome Check_Command(Host& host, const Words& words);
// trace pcapng|stats|redact|json|from-json|follow (trace/trace_command.cpp).
Outcome Trace_Command(Host& host, const Words& words);
Outcome Help_Command(Host& host, const Words& words);
Outcome Version_Command(Host& host, const Words& words);

// Runs the subcommand named by words[0]; from_script refuses those that a
// script line may not run.
Outcome Run_Subcommand(Host& host, const Words& words, bool from_script);

// Prints "DEP_REQ: success (0)" and the like; returns the result's outcome.
Outcome Report_Result(Host& host, const std::string& operation, int result);

// The usage text of `nfcinit help`, and of `nfcinit help SUBCOMMAND`
// (Usage_Error for a name that is none).
std::string Usage_Text();
std::string Subcommand_Usage_Text(const std::string& name);

// pcapng, stats, redact, ...: what trace takes (trace/trace_command.cpp).
Words Trace_Subcommand_Names();

// Every subcommand's name, in the order help lists them.
Words Subcommand_Names();

#endif
