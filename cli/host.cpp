#include "host.h"

#include <cstdlib>
#include <iostream>

#include "outcome.h"
#include "settings.h"

namespace {

// The trace shares standard output with the results, so that each frame
// appears right before the result it led to.
void Print_Trace_Line(const char* line, void* /*context*/) { std::cout << line << '\n'; }

// The simulated module reads NFCINIT_SIM at its first transfer and, when
// it is bad, fails every transfer.  Checked here first, a bad setting is
// the usage error it is, before any transfer.
void Check_Simulator_Settings() {
  const char* text = std::getenv("NFCINIT_SIM");
  if (text == nullptr) return;
  Sim_Settings settings;
  const std::string error = Parse_Settings(text, &settings);
  if (!error.empty())
    throw Settings_Error("bad NFCINIT_SIM setting: " + error + "; fix it, or unset NFCINIT_SIM");
}

}  // namespace

const Nfcinit_Library& Host::Library() {
  if (library_) return *library_;
  Nfcinit_Library library = Load_Nfcinit_Library(options_.dll_path);
  if (library.set_trace != nullptr) Check_Simulator_Settings();
  if (options_.trace) {
    if (library.set_trace == nullptr)
      throw Setup_Error(
          "--trace: the ANTINTERFACE.DLL that nfcinit.dll loaded is not the simulated module and "
          "cannot trace frames; run without --trace");
    library.set_trace(&Print_Trace_Line, nullptr);
  }
  library_ = library;
  return *library_;
}
