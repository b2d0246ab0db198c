// What the bridge's 64-bit test hosts do, whichever way they reach
// nfcinit64.dll (the MinGW host through nfcinit_loader.h, the clang-cl host
// through nfcinit64.lib): each word of their command line is one step.
//
//   find target dep0 dsl wup dep1 rls   one call each, of the session's
//                                       seven (cli/session.cpp), with
//                                       handle 0, or the handle after ':'
//                                       (dsl:14)
//   session                             the seven, stopping at the first
//                                       that does not return 0
//
// For each call one line: "DSL_REQ: 0", "Target: 0 (11 00 ...)" with the
// reply Target copied, "DSL_REQ: -1 (reason)" with Nfcinit_Bridge_Error's
// text ("" when the call reached nfcinit.dll).  Any other word goes to the
// host's own steps (Extra_Step).  Plain code with no C runtime, as the
// clang-cl host has none.
#ifndef NFCINIT_TESTS_BRIDGE_SESSION_STEPS_H
#define NFCINIT_TESTS_BRIDGE_SESSION_STEPS_H

#include "nfcinit.h"

struct Bridge_Operations {
  decltype(&Find_Target) find_target;
  decltype(&DEP_REQ) dep_req;
  decltype(&RLS_REQ) rls_req;
  decltype(&DSL_REQ) dsl_req;
  decltype(&WUP_REQ) wup_req;
  decltype(&Target) target;
  const char* (*bridge_error)();
};

typedef void (*Write_Text)(const char* text);
// A step the shared ones do not know; false for a word it does not know
// either.  All its calls must return 0 for the run to pass.
typedef bool (*Extra_Step)(const char* word, bool* passed);

// Runs the steps; the host's exit code: 0 when every call returned 0, 1
// otherwise, 2 for a word no step knows.
int Run_Steps(const Bridge_Operations& operations, int count, const char* const* words,
              Write_Text write, Extra_Step extra);

#endif
