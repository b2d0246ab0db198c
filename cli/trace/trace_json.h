// A trace as JSON lines (docs/trace-format.md#the-json-lines): after a first
// line naming the format and its version, one object a line for each
// session, header line, error line and record, in the order of the trace,
// each record with its fields, its bytes, the frame as decode --json gives
// it, and the writer's notes.  trace json writes a recorded trace so;
// trace follow --json a trace as it grows; trace from-json reads it back.
#ifndef NFCINIT_CLI_TRACE_TRACE_JSON_H
#define NFCINIT_CLI_TRACE_TRACE_JSON_H

#include <cstdint>
#include <functional>
#include <string>

#include "record_lines.h"
#include "trace_follow.h"

// The first line: {"format":"nfcinit trace json","version":1}
constexpr char kTraceJsonFormat[] = "nfcinit trace json";
constexpr int kTraceJsonVersion = 1;

class Json_Sink : public Follow_Sink {
 public:
  // write gets each line, its LF included; the format's line at once.
  using Writer = std::function<void(const std::string& line)>;
  explicit Json_Sink(Writer write);

  void Session(std::int64_t number) override { next_session_ = number; }
  void Version(std::int64_t line) override;
  void Header(const std::string& key, const std::string& value) override;
  void Error(const std::string& text) override;
  void Line(std::int64_t number, const std::string& line) override;
  void Transfer(const Traced_Transfer& traced) override;

 private:
  std::string Start(const char* type, std::int64_t line) const;

  Writer write_;
  std::int64_t sessions_ = 0;
  std::int64_t next_session_ = 0;
  // A header or error line's object, waiting for its line number, which
  // the line's own Line brings: its type and the members after "line".
  const char* pending_type_ = nullptr;
  std::string pending_members_;
  Record_Lines lines_;
};

#endif
