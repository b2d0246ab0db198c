// nfcinit check: what a user runs first when something does not work.  One
// screen: which nfcinit.dll and ANTINTERFACE.DLL would be loaded and from
// where, what each is, what lies behind the tracer, and whether the
// settings in the environment are good.  It calls no operation, so no
// frame is ever sent.
#ifndef NFCINIT_CLI_CHECK_CHECK_H
#define NFCINIT_CLI_CHECK_CHECK_H

#include <string>
#include <vector>

#include "host.h"

// The screen as it is written: parts with a title line, each with lines
// below it; a problem is a line too, and is remembered for the verdict.
class Check_Report {
 public:
  void Part(const std::string& title);
  void Line(const std::string& text);
  void Problem(const std::string& text);

  const std::string& Text() const { return text_; }
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  std::string text_;
  std::vector<std::string> problems_;
};

// What the antenna interface turned out to be, for the environment part.
struct Antenna_Kind {
  bool simulated = false;  // the simulated module, straight or behind the tracer
  bool tracer = false;     // the tracing ANTINTERFACE.DLL
  std::string path;        // where it was found; "" when it was not, or is linked in
};

// Whose folder check looks at: a 32-bit host's or a 64-bit host's, or
// the one it finds (a 64-bit host's when nfcinit64.dll is beside
// nfcinit.exe or --dll names it).
enum class Check_Host { kAsFound, k32Bit, k64Bit };

// The libraries' parts: on Windows the DLLs that would be loaded, the
// tracer's real library and trace file, and a load of nfcinit.dll (which
// calls none of its operations), or for a 64-bit host nfcinit64.dll, its
// helper and the helper's start; natively, that the library and the
// simulated module are linked in.  (check_dlls.cpp, check_linked.cpp)
Antenna_Kind Check_Libraries(const Host_Options& options, Check_Host host, Check_Report* report);

// The environment's line for the variable that names the module's own
// ANTINTERFACE.DLL by its full path (on Windows; natively nothing reads it).
void Check_Antenna_Variable(Check_Report* report);

#endif
