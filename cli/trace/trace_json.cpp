// trace json TRACE [OUT]: the trace as JSON lines, record by record as it
// streams.
#include "trace_json.h"

#include "json.h"
#include "messages.h"
#include "trace_files.h"
#include "trace_subcommands.h"

Json_Sink::Json_Sink(Writer write) : write_(std::move(write)) {
  write_(std::string(R"({"format":)") + Json_String(kTraceJsonFormat) + R"(,"version":)" +
         std::to_string(kTraceJsonVersion) + "}\n");
}

std::string Json_Sink::Start(const char* type, std::int64_t line) const {
  return std::string(R"({"type":")") + type + R"(","session":)" + std::to_string(sessions_) +
         R"(,"line":)" + std::to_string(line);
}

void Json_Sink::Version(std::int64_t line) {
  sessions_ = next_session_ != 0 ? next_session_ : sessions_ + 1;
  next_session_ = 0;
  lines_.Clear();
  write_(Start("session", line) + "}\n");
}

void Json_Sink::Header(const std::string& key, const std::string& value) {
  pending_type_ = "header";
  pending_members_ = ",\"key\":" + Json_String(key) + ",\"value\":" + Json_String(value);
}

void Json_Sink::Error(const std::string& text) {
  pending_type_ = "error";
  pending_members_ = ",\"text\":" + Json_String(text);
}

void Json_Sink::Line(std::int64_t number, const std::string& line) {
  if (pending_type_ != nullptr) {
    write_(Start(pending_type_, number) + pending_members_ + "}\n");
    pending_type_ = nullptr;
  }
  lines_.Line(line);
}

void Json_Sink::Transfer(const Traced_Transfer& traced) {
  const Trace_Transfer& transfer = traced.transfer;
  const bool send = transfer.call == Trace_Call::kSend;
  const Record_Text text = lines_.Take(transfer);
  const bool shows_bytes = transfer.shown != Trace_Shown::kNone;
  std::string json = Start(send ? "send" : "recv", traced.line);
  json += ",\"t\":" + std::to_string(transfer.micros);
  json += ",\"thread\":" + std::to_string(transfer.thread);
  json += ",\"handle\":" + std::to_string(transfer.handle);
  json += std::string(send ? ",\"length\":" : ",\"maximum\":") + std::to_string(transfer.size);
  json += ",\"wait\":" + std::to_string(transfer.wait);
  json += ",\"result\":" + std::to_string(transfer.result);
  json += std::string(R"(,"shown":")") + Trace_Shown_Name(transfer.shown) + "\"";
  json += ",\"bytes\":" + (shows_bytes ? Json_Bytes(transfer.bytes) : std::string("null"));
  json += ",\"frame\":" + (shows_bytes ? Json_Decoded_Frame(send, transfer.bytes, text.fields)
                                       : std::string("null"));
  json += ",\"notes\":" + Json_Strings(text.notes) + "}\n";
  write_(json);
}

// Every subcommand takes the host as it may change it; this one only reads it.
// cppcheck-suppress constParameter
Outcome Trace_Json(Host& /*host*/, const Words& words) {
  const Words arguments = Trace_Arguments(words, 1, 2, "TRACE [OUT]");
  Trace_Input input(arguments[1], arguments[0]);
  Trace_Output output(arguments.size() > 2 ? arguments[2] : "-", input, arguments[0]);
  Json_Sink sink([&output](const std::string& line) { output.Write(line); });
  Read_Whole_Trace(&input, &sink, &output, arguments[0]);
  output.Finish();
  return Outcome::kSuccess;
}
