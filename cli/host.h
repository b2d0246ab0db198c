// What every subcommand works with: the options of the command line and
// the library, loaded when a subcommand first needs it.
#ifndef NFCINIT_CLI_HOST_H
#define NFCINIT_CLI_HOST_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hex.h"
#include "nfcinit_library.h"

struct Host_Options {
  bool trace = false;
  bool keep_going = false;
  bool json = false;
  int handle = 0;
  std::string dll_path;
};

// What --json reports of the operation in progress.
struct Operation_Record {
  // The arguments, each as a name and its value in JSON.
  std::vector<std::pair<std::string, std::string>> arguments;
  std::optional<Bytes> sent;      // as the simulated module's trace showed it
  std::optional<Bytes> received;  // likewise; none when no reply came
  std::optional<Bytes> copied;    // Target's reply, as copied out
};

// What is wrong with NFCINIT_SIM, as the one line nfcinit prints ("bad
// NFCINIT_SIM setting: ..."); "" when it is unset or good.
std::string Simulator_Settings_Problem();

class Host {
 public:
  explicit Host(Host_Options options) : options_(std::move(options)) {}

  // Loads the library on first use and starts the trace if asked for;
  // throws Setup_Error when either cannot be done.
  const Nfcinit_Library& Library();

  const Host_Options& Options() const { return options_; }
  int Handle() const { return options_.handle; }

  // Whether the antenna behind the library is the simulated module, whose
  // status codes have known meanings.  Only after Library().
  bool Simulated() const { return library_ && library_->set_trace != nullptr; }

  // The last result line printed ("DEP_REQ: module status 0x23 (35)"), for
  // naming a failure in a script.
  const std::string& Last_Result() const { return last_result_; }
  void Set_Last_Result(std::string line) { last_result_ = std::move(line); }

  // The operation about to be called, with its arguments (name, JSON
  // value; the handle is added); its frames and copy come in as it runs.
  void Begin_Operation(std::vector<std::pair<std::string, std::string>> arguments);
  Operation_Record& Record() { return record_; }
  const Operation_Record& Record() const { return record_; }

  // Where the operations run: a JSON member such as "line":3 that --json
  // adds to each object, or "" outside a script or session.
  const std::string& Context() const { return context_; }
  void Set_Context(std::string member) { context_ = std::move(member); }

  // In a session Target does not print the reply it copied out.
  bool In_Session() const { return in_session_; }
  void Set_In_Session(bool in_session) { in_session_ = in_session; }

 private:
  Host_Options options_;
  std::optional<Nfcinit_Library> library_;
  std::string last_result_;
  Operation_Record record_;
  std::string context_;
  bool in_session_ = false;
};

#endif
