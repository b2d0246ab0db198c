// trace follow [--new] TRACE: the records of a trace that another process
// is writing, as they come, like tail -f: the trace's own lines (version,
// header, each record with its decoded fields and notes), or with --json
// the lines of trace json.  What happens to the file (truncated, replaced,
// not there yet) is said on standard error.  Ctrl-C ends it, exit 0.
#include <iostream>
#include <memory>

#include "messages.h"
#include "record_lines.h"
#include "trace_follow.h"
#include "trace_json.h"
#include "trace_subcommands.h"

namespace {

// Polls this often: a record is on the screen within two polls.
constexpr int kPollMilliseconds = 10;

void Print_Notice(const std::string& text) { Print_Error("trace follow: " + text); }

// The trace as the simulated module's trace shows it.
class Text_Sink : public Follow_Sink {
 public:
  void Version(std::int64_t /*line*/) override {
    lines_.Clear();
    std::cout << kTraceVersionLine << '\n';
  }
  void Header(const std::string& key, const std::string& value) override {
    std::cout << Trace_Header_Line(key, value) << '\n';
  }
  void Error(const std::string& text) override { std::cout << Trace_Error_Line(text) << '\n'; }
  void Line(std::int64_t /*number*/, const std::string& line) override { lines_.Line(line); }
  void Transfer(const Traced_Transfer& traced) override {
    const Record_Text text = lines_.Take(traced.transfer);
    const Reply_Meanings meanings =
        text.simulated ? Reply_Meanings::kSimulated : Reply_Meanings::kUnknown;
    for (const std::string& line : Trace_Record_Lines(traced.transfer, meanings, text.notes))
      std::cout << line << '\n';
  }
  void Notice(const std::string& text) override { Print_Notice(text); }

 private:
  Record_Lines lines_;
};

class Json_Follow_Sink : public Json_Sink {
 public:
  Json_Follow_Sink() : Json_Sink([](const std::string& line) { std::cout << line; }) {}
  void Notice(const std::string& text) override { Print_Notice(text); }
};

}  // namespace

// Every subcommand takes the host as it may change it; this one only reads it.
// cppcheck-suppress constParameter
Outcome Trace_Follow(Host& host, const Words& words) {
  Words arguments;
  bool only_new = false;
  for (const std::string& word : words) {
    if (word == "--new")
      only_new = true;
    else
      arguments.push_back(word);
  }
  arguments = Trace_Arguments(arguments, 1, 1, "[--new] TRACE");
  const std::string& path = arguments[1];
  if (path == "-")
    throw Usage_Error(
        "trace follow: follows a file as it grows; give its path (standard input is read to its "
        "end by the other trace subcommands)");
  std::unique_ptr<Follow_Sink> sink;
  if (host.Options().json)
    sink = std::make_unique<Json_Follow_Sink>();
  else
    sink = std::make_unique<Text_Sink>();
  Trace_Follower follower(path, only_new ? Follow_From::kNewRecords : Follow_From::kStart,
                          sink.get());
  const std::string error = Follow_Until_Stopped(&follower, kPollMilliseconds, [] {
    std::cout.flush();
    return !Output_Failed();
  });
  std::cout.flush();
  if (!error.empty()) throw Usage_Error("trace follow: " + error + "; give a recorded trace");
  return Outcome::kSuccess;
}
