#include "host.h"

#include <iostream>

#include "outcome.h"

namespace {

// The trace shares standard output with the results, so that each frame
// appears right before the result it led to.
void Print_Trace_Line(const char* line, void* /*context*/) { std::cout << line << '\n'; }

}  // namespace

const Nfcinit_Library& Host::Library() {
  if (library_) return *library_;
  Nfcinit_Library library = Load_Nfcinit_Library(options_.dll_path);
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
