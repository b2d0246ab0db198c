// trace pcapng|stats|redact|json|from-json|follow: the subcommands that read
// a trace without sending anything; what they share.
#include <iostream>

#include "messages.h"
#include "subcommands.h"
#include "trace_files.h"
#include "trace_format.h"
#include "trace_subcommands.h"

namespace {

struct Trace_Subcommand {
  const char* name;
  Outcome (*run)(Host&, const Words&);
};

const Trace_Subcommand kTraceSubcommands[] = {
    {"pcapng", &Trace_Pcapng}, {"stats", &Trace_Stats},         {"redact", &Trace_Redact},
    {"json", &Trace_Json},     {"from-json", &Trace_From_Json}, {"follow", &Trace_Follow},
};

// "trace pcapng, trace stats, ... or trace follow"
std::string Trace_Subcommand_List() {
  std::string list;
  const std::size_t count = sizeof kTraceSubcommands / sizeof kTraceSubcommands[0];
  for (std::size_t i = 0; i < count; ++i)
    list += std::string(i == 0           ? ""
                        : i + 1 == count ? " or "
                                         : ", ") +
            "trace " + kTraceSubcommands[i].name;
  return list;
}

// Passes everything on, and counts the sessions.
class Counting_Sink : public Trace_Sink {
 public:
  explicit Counting_Sink(Trace_Sink* sink) : sink_(sink) {}
  void Version(std::int64_t line) override {
    ++sessions;
    sink_->Version(line);
  }
  void Header(const std::string& key, const std::string& value) override {
    sink_->Header(key, value);
  }
  void Error(const std::string& text) override { sink_->Error(text); }
  void Transfer(const Traced_Transfer& transfer) override { sink_->Transfer(transfer); }
  void Line(std::int64_t number, const std::string& line) override { sink_->Line(number, line); }

  int sessions = 0;

 private:
  Trace_Sink* sink_;
};

}  // namespace

Words Trace_Subcommand_Names() {
  Words names;
  for (const Trace_Subcommand& subcommand : kTraceSubcommands) names.emplace_back(subcommand.name);
  return names;
}

Words Trace_Arguments(const Words& words, std::size_t minimum, std::size_t maximum,
                      const std::string& usage) {
  Words arguments(words.begin() + 1, words.end());
  arguments[0] = "trace " + arguments[0];
  Expect_Arguments(arguments, minimum, maximum, usage);
  return arguments;
}

void Read_Whole_Trace(Trace_Input* input, Trace_Sink* sink, Trace_Output* output,
                      const std::string& subcommand) {
  Counting_Sink counting(sink);
  std::string error = Stream_Trace(input->Stream(), &counting);
  // A read that failed ends the stream early: that is the error to name.
  const std::string read_error = input->Read_Error();
  if (!read_error.empty()) error = read_error;
  if (error.empty() && counting.sessions == 0)
    error = std::string("holds no trace: no \"") + kTraceVersionLine + "\" line";
  if (error.empty()) return;
  if (output != nullptr) output->Abandon();
  throw Usage_Error(subcommand + ": " +
                    (input->Path() == "-" ? input->Name() : Shown(input->Path())) + " " + error +
                    "; give a recorded trace");
}

Outcome Trace_Command(Host& host, const Words& words) {
  if (words.size() < 2)
    throw Usage_Error("trace: no subcommand given; write " + Trace_Subcommand_List());
  for (const Trace_Subcommand& subcommand : kTraceSubcommands)
    if (words[1] == subcommand.name) return subcommand.run(host, words);
  throw Usage_Error("trace: unknown subcommand " + Shown(words[1]) + "; write " +
                    Trace_Subcommand_List());
}
