// How a subcommand ended, and the exit code each ending gives.
#ifndef NFCINIT_CLI_OUTCOME_H
#define NFCINIT_CLI_OUTCOME_H

#include <stdexcept>
#include <string>

enum class Outcome {
  kSuccess = 0,         // the operation returned 0
  kModuleStatus = 1,    // it returned the module's non-zero status
  kFailedTransfer = 2,  // it returned -1
  kUsage = 3,           // bad subcommand, option, value or script line
  kSetup = 4,           // nfcinit.dll or ANTINTERFACE.DLL cannot be used
  kOutput = 5,          // standard output could not be written
};

inline int Exit_Code(Outcome outcome) { return static_cast<int>(outcome); }

// Bad input from the user.  The message says what is wrong and what to do,
// without the "nfcinit: " prefix.
class Usage_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bad NFCINIT_SIM: a usage error of the whole process, so a script does
// not report it again for each of its lines.
class Settings_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The library or the antenna interface cannot be loaded or used.
class Setup_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file nfcinit writes could not be written to its end (a full disk):
// whoever reads it would miss part of it, as with standard output.
class Write_Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Standard output could not be written, where nfcinit writes to it as
// bytes rather than through std::cout (trace pcapng|redact TRACE -): after
// Note_Output_Failure (messages.h), so that main() says it once, as it does
// for std::cout.
class Standard_Output_Failure : public std::runtime_error {
 public:
  Standard_Output_Failure() : std::runtime_error("standard output could not be written") {}
};

#endif
