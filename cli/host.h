// What every subcommand works with: the options of the command line and
// the library, loaded when a subcommand first needs it.
#ifndef NFCINIT_CLI_HOST_H
#define NFCINIT_CLI_HOST_H

#include <optional>
#include <string>
#include <utility>

#include "nfcinit_library.h"

struct Host_Options {
  bool trace = false;
  bool keep_going = false;
  bool json = false;
  int handle = 0;
  std::string dll_path;
};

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

 private:
  Host_Options options_;
  std::optional<Nfcinit_Library> library_;
  std::string last_result_;
};

#endif
