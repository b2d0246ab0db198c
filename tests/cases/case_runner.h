// Runs the request cases of a .cases file against a set of operations and
// the scripted antenna.  The same runner serves the native unit tests (the
// library linked in) and the Windows tests (nfcinit.dll and the stand-in
// ANTINTERFACE.DLL, both reached through GetProcAddress).
#ifndef NFCINIT_CASE_RUNNER_H
#define NFCINIT_CASE_RUNNER_H

#include <ostream>
#include <string>
#include <vector>

#include "../fake/fake_antenna.h"
#include "nfcinit.h"

struct Operations {
  decltype(&Find_Target) find_target;
  decltype(&DEP_REQ) dep_req;
  decltype(&RLS_REQ) rls_req;
  decltype(&DSL_REQ) dsl_req;
  decltype(&WUP_REQ) wup_req;
  decltype(&Target) target;
};

// The fake antenna's control functions, however they were reached.
struct Fake_Api {
  decltype(&Fake_Reset) reset;
  decltype(&Fake_Send_Count) send_count;
  decltype(&Fake_Recv_Count) recv_count;
  decltype(&Fake_Send_Call) send_call;
  decltype(&Fake_Recv_Call) recv_call;
  decltype(&Fake_Set_Send_Hook) set_send_hook;
};

struct Call {
  int line = 0;
  std::string operation;  // Find_Target, DEP_REQ, RLS_REQ, DSL_REQ, WUP_REQ, Target
  int handle = 0;
  std::vector<unsigned char> arguments;  // the one-byte arguments, in order
  bool null_buffer = false;              // data (or out) is a null pointer
  std::vector<unsigned char> data;
};

struct Step {
  Call call;
  bool expect_send = true;  // false: "sent none"
  std::vector<unsigned char> sent;
  bool send_result_given = false;
  int send_result = 0;  // default: the length of `sent`
  bool recv_result_given = false;
  int recv_result = 0;  // default: the length of `reply`
  std::vector<unsigned char> reply;
  int result = 0;
  int result_line = 0;
  bool out_given = false;  // false: out must be left untouched
  std::vector<unsigned char> out;
  bool reenter_given = false;
  Call reenter;  // made from inside Ant_Send
  int reenter_result = 0;
};

struct Case {
  std::string file;
  int line = 0;
  std::string name;         // its own, stable: the test's name wherever it runs
  std::string description;  // what it shows, in words
  std::vector<Step> steps;
};

// Describes a case in test listings, instead of a dump of its bytes.  No
// line number: the listing's names must not change when a case is added.
inline void PrintTo(const Case& test_case, std::ostream* os) { *os << test_case.description; }

// Parses a .cases file.  On a syntax error, returns false and sets error to
// "file:line: what".
bool Load_Cases(const std::string& path, std::vector<Case>* cases, std::string* error);

// Runs one case, then checks that the library is free again (a DSL_REQ
// made next reaches the antenna); returns one message per failed check,
// each beginning with "file:line:" of the line that set the expectation.
std::vector<std::string> Run_Case(const Case& test_case, const Operations& operations,
                                  const Fake_Api& fake);

#endif
