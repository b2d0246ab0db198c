#include "host.h"

#include <cstdlib>
#include <iostream>

#include "devtool_names.h"
#include "outcome.h"
#include "replay.h"
#include "settings.h"
#include "trace_frames.h"

namespace {

// The trace shares standard output with the results, so that each frame
// appears right before the result it led to.
void Print_Trace_Line(const char* line, void* /*context*/) { std::cout << line << '\n'; }

// --json takes the frames from the trace instead of printing it.
void Record_Trace_Frame(const char* line, void* context) {
  bool sent = false;
  Bytes frame;
  if (!Frame_Of_Trace_Line(line, &sent, &frame)) return;
  Operation_Record& record = static_cast<Host*>(context)->Record();
  (sent ? record.sent : record.received) = frame;
}

}  // namespace

std::string Simulator_Settings_Problem() {
  const char* text = std::getenv(NFCINIT_SIM_VARIABLE);
  if (text == nullptr) return "";
  Sim_Settings settings;
  std::string error = Parse_Settings(text, &settings);
  // A replay= file that cannot be replayed (missing, malformed, two
  // sessions) as well: the module would find out only at its first transfer.
  if (error.empty() && !settings.replay.empty()) error = Replay().Load(settings.replay);
  if (error.empty()) return "";
  return "bad " NFCINIT_SIM_VARIABLE " setting: " + error +
         "; fix it, or unset " NFCINIT_SIM_VARIABLE;
}

const Nfcinit_Library& Host::Library() {
  if (library_) return *library_;
  Nfcinit_Library library = Load_Nfcinit_Library(options_.dll_path);
  // The simulated module reads NFCINIT_SIM at its first transfer and, when
  // it is bad, fails every transfer.  Checked here first, a bad setting is
  // the usage error it is, before any transfer.
  if (library.set_trace != nullptr) {
    const std::string problem = Simulator_Settings_Problem();
    if (!problem.empty()) throw Settings_Error(problem);
  }
  if (options_.trace) {
    if (library.set_trace == nullptr)
      throw Setup_Error(
          "--trace: the ANTINTERFACE.DLL that nfcinit.dll loaded is not the simulated module and "
          "cannot trace frames; run without --trace");
    library.set_trace(&Print_Trace_Line, nullptr);
  } else if (options_.json && library.set_trace != nullptr) {
    library.set_trace(&Record_Trace_Frame, this);
  }
  library_ = library;
  return *library_;
}

void Host::Begin_Operation(std::vector<std::pair<std::string, std::string>> arguments) {
  record_ = Operation_Record();
  record_.arguments.emplace_back("handle", std::to_string(options_.handle));
  for (auto& argument : arguments) record_.arguments.push_back(std::move(argument));
}
