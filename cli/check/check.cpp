#include "check.h"

#include <cstdlib>
#include <iostream>

#include "devtool_names.h"
#include "file_kind.h"
#include "messages.h"
#include "outcome.h"
#include "settings.h"
#include "subcommands.h"

void Check_Report::Part(const std::string& title) {
  if (!text_.empty()) text_ += '\n';
  text_ += Escaped(title) + '\n';
}

void Check_Report::Line(const std::string& text) { text_ += "  " + Escaped(text) + '\n'; }

void Check_Report::Problem(const std::string& text) {
  Line("problem: " + text);
  problems_.push_back(text);
}

namespace {

// A variable's value as the report shows it: whole, quoted, escaped.
std::string Quoted(const char* value) { return "\"" + Escaped(value) + "\""; }

void Check_Simulator_Settings(const Antenna_Kind& antenna, Check_Report* report) {
  const char* text = std::getenv(NFCINIT_SIM_VARIABLE);
  const std::string name = NFCINIT_SIM_VARIABLE;
  if (!antenna.simulated) {
    report->Line(name + (text == nullptr ? ": not set"
                                         : ": " + Quoted(text) +
                                               "; only the simulated module reads it, and it is "
                                               "not the antenna interface here"));
    return;
  }
  if (text == nullptr) {
    report->Line(name + ": not set: the simulated module's defaults (nfcinit help settings)");
    return;
  }
  Sim_Settings settings;
  if (Parse_Settings(text, &settings).empty() && !settings.replay.empty()) {
    const File_Kind kind = Kind_Of_File(settings.replay);
    if (kind == File_Kind::kNothing) {
      report->Problem(name + ": replay=" + settings.replay +
                      ": no such file; name a recorded trace, or unset " + name);
      return;
    }
    if (kind == File_Kind::kFolder) {
      report->Problem(name + ": replay=" + settings.replay +
                      " is a folder; name a recorded trace, or unset " + name);
      return;
    }
  }
  // A bad setting, or a recording that cannot be replayed.
  const std::string problem = Simulator_Settings_Problem();
  if (!problem.empty()) {
    report->Problem(problem);
    return;
  }
  if (settings.replay.empty())
    report->Line(name + ": " + Quoted(text) + ": good");
  else
    report->Line(name + ": " + Quoted(text) + ": good; the module answers from " + settings.replay);
}

// NFCINIT_REAL_ANTENNA and NFCINIT_TRACE_FILE: the tracer's part shows
// what they lead to; without the tracer nothing reads them.
void Check_Tracer_Variable(const char* name, const Antenna_Kind& antenna, Check_Report* report) {
  const char* value = std::getenv(name);
  const std::string set = value == nullptr ? ": not set" : ": " + Quoted(value);
  if (antenna.tracer)
    report->Line(name + set + " (the tracer's part above)");
  else if (value != nullptr)
    report->Line(name + set + "; only the tracing ANTINTERFACE.DLL reads it" +
                 (Loads_Dll() ? ", and it is not the antenna interface here" : ", on Windows"));
  else
    report->Line(name + set);
}

}  // namespace

// Every subcommand takes the host as it may change it; check only reads it.
// cppcheck-suppress constParameter
Outcome Check_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 1, "[--32-bit|--64-bit]");
  Check_Host kind = Check_Host::kAsFound;
  if (words.size() == 2) {
    if (words[1] == "--32-bit")
      kind = Check_Host::k32Bit;
    else if (words[1] == "--64-bit")
      kind = Check_Host::k64Bit;
    else
      throw Usage_Error("check: " + Shown(words[1]) +
                        " is not an argument of check; give --32-bit or --64-bit, or nothing");
    if (!Loads_Dll())
      throw Usage_Error(
          "check: " + words[1] +
          ": this nfcinit has the library built in; it is for nfcinit.exe on Windows");
  }
  Check_Report report;
  const Antenna_Kind antenna = Check_Libraries(host.Options(), kind, &report);
  report.Part("environment:");
  Check_Simulator_Settings(antenna, &report);
  Check_Antenna_Variable(&report);
  Check_Tracer_Variable(NFCINIT_REAL_ANTENNA_VARIABLE, antenna, &report);
  Check_Tracer_Variable(NFCINIT_TRACE_FILE_VARIABLE, antenna, &report);
  const std::vector<std::string>& problems = report.Problems();
  std::cout << report.Text() << '\n';
  if (problems.empty()) {
    std::cout << "check: everything above is usable\n";
    return Outcome::kSuccess;
  }
  std::cout << "check: " << Counted(problems.size(), "problem") << " above\n";
  const std::string more =
      problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more above)" : "";
  throw Setup_Error("check: " + problems.front() + more);
}
