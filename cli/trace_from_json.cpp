// trace from-json JSON [OUT]: the lines of trace json back as a trace that
// reads the same: the same sessions, header and error lines, and records,
// each at its line where the lines before leave room for it (blank lines
// fill the gap), each record's decoded fields made again from its bytes,
// its notes after them.  Whatever the JSON says, the trace must be one a
// writer writes: every line made goes through the trace reader, and the
// first it refuses is named by its JSON line.
#include <iostream>

#include "frame_decoder.h"
#include "json_reader.h"
#include "messages.h"
#include "text_lines.h"
#include "trace_files.h"
#include "trace_format.h"
#include "trace_json.h"
#include "trace_subcommands.h"

namespace {

// A JSON line holds a trace line of up to 1 MiB, each byte of it escaped.
constexpr std::size_t kMaxJsonLine = 8 * kMaxLineBytes;

// What is wrong with one JSON line, said without its number.
class Bad_Object : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const Json_Value& Member(const Json_Value& object, const char* name) {
  const Json_Value* member = object.Member(name);
  if (member == nullptr) throw Bad_Object(std::string("no \"") + name + "\"");
  return *member;
}

std::int64_t Integer(const Json_Value& object, const char* name, std::int64_t minimum,
                     std::int64_t maximum) {
  std::int64_t value = 0;
  if (!Member(object, name).Integer(minimum, maximum, &value))
    throw Bad_Object(std::string("\"") + name + "\" is not a whole number from " +
                     std::to_string(minimum) + " to " + std::to_string(maximum));
  return value;
}

// A string that one trace line can hold as it is: no line end in it, and
// none at its end that the reader would take for one.
const std::string& Text(const Json_Value& object, const char* name) {
  const Json_Value& member = Member(object, name);
  if (member.kind != Json_Value::Kind::kString)
    throw Bad_Object(std::string("\"") + name + "\" is not a string");
  const std::string& text = member.text;
  if (text.find('\n') != std::string::npos || (!text.empty() && text.back() == '\r'))
    throw Bad_Object(std::string("\"") + name +
                     "\" holds a line end, which no line of a trace holds");
  return text;
}

std::vector<std::string> Texts(const Json_Value& object, const char* name) {
  const Json_Value* member = object.Member(name);
  if (member == nullptr) return {};
  if (member->kind != Json_Value::Kind::kArray)
    throw Bad_Object(std::string("\"") + name + "\" is not an array of strings");
  std::vector<std::string> texts;
  for (const Json_Value& item : member->items) {
    Json_Value holder;
    holder.kind = Json_Value::Kind::kObject;
    holder.members.emplace_back(name, item);
    texts.push_back(Text(holder, name));
  }
  return texts;
}

// The fields and bytes of a record object.
Trace_Transfer Transfer_Of(const Json_Value& object, bool send) {
  Trace_Transfer transfer;
  transfer.call = send ? Trace_Call::kSend : Trace_Call::kRecv;
  transfer.micros = Integer(object, "t", 0, kMaxTraceMicros);
  transfer.thread = static_cast<std::uint32_t>(Integer(object, "thread", 0, 4294967295LL));
  transfer.handle = static_cast<std::int32_t>(Integer(object, "handle", -2147483648LL, 2147483647));
  transfer.size =
      static_cast<std::uint32_t>(Integer(object, send ? "length" : "maximum", 0, 4294967295LL));
  transfer.wait = static_cast<std::int32_t>(Integer(object, "wait", -2147483648LL, 2147483647));
  transfer.result = static_cast<std::int32_t>(Integer(object, "result", -2147483648LL, 2147483647));
  if (!Trace_Shown_Of(Text(object, "shown"), &transfer.shown))
    throw Bad_Object("\"shown\" is none of frame, start, length, result, maximum, none");
  const Json_Value& bytes = Member(object, "bytes");
  if (transfer.shown == Trace_Shown::kNone) {
    if (bytes.kind != Json_Value::Kind::kNull)
      throw Bad_Object("\"bytes\" is not null, where shown is none");
    return transfer;
  }
  if (bytes.kind != Json_Value::Kind::kString ||
      (!bytes.text.empty() && Parse_Hex(bytes.text, &transfer.bytes) != Hex_Error::kNone))
    throw Bad_Object("\"bytes\" is not a string of spaced hex pairs, e.g. \"03 21 07\"");
  return transfer;
}

// The meanings of the reply's fields that the object gives: those of any
// module when its fields are those, else the simulated module's.
Reply_Meanings Meanings_Of(const Json_Value& object, const Trace_Transfer& transfer) {
  const Json_Value* frame = object.Member("frame");
  if (transfer.call == Trace_Call::kSend || frame == nullptr ||
      frame->kind != Json_Value::Kind::kObject || frame->Member("fields") == nullptr)
    return Reply_Meanings::kSimulated;
  std::vector<std::string> fields;
  for (const Json_Value& field : frame->Member("fields")->items) fields.push_back(field.text);
  return fields == Describe_Reply(transfer.bytes, false) &&
                 fields != Describe_Reply(transfer.bytes, true)
             ? Reply_Meanings::kUnknown
             : Reply_Meanings::kSimulated;
}

// Writes the lines of each object where it says, as far as the lines
// before leave room.  A record's decoded fields wait for the next object:
// they are for people, and left out when the record and its notes would
// otherwise push that object past its line, as in a trace whose writer
// decoded nothing.
class Trace_Writer {
 public:
  explicit Trace_Writer(Trace_Output* output) : output_(output), reader_(&checked_) {}

  // The lines of one JSON object.
  void Object(const Json_Value& object) {
    if (object.kind != Json_Value::Kind::kObject) throw Bad_Object("not a JSON object");
    const std::string& type = Text(object, "type");
    std::int64_t line = 0;
    if (object.Member("line") != nullptr) line = Integer(object, "line", 1, INT64_MAX);
    std::vector<std::string> lines;
    if (type == "session") {
      lines = {kTraceVersionLine};
      ++sessions_;
    } else if (type == "header") {
      const std::string& key = Text(object, "key");
      if (key.empty() || key.find(' ') != std::string::npos)
        throw Bad_Object("\"key\" is empty or holds a space; a header's key is one word");
      lines = {Trace_Header_Line(key, Text(object, "value"))};
    } else if (type == "error") {
      lines = {Trace_Error_Line(Text(object, "text"))};
    } else if (type == "send" || type == "recv") {
      const Trace_Transfer transfer = Transfer_Of(object, type == "send");
      std::vector<std::string> record = Trace_Record_Lines(transfer, Meanings_Of(object, transfer));
      // The field line and the bytes line, then the decoded fields.
      const auto whole = static_cast<std::ptrdiff_t>(transfer.shown == Trace_Shown::kNone ? 1 : 2);
      Write_Waiting(line);
      Write(line, std::vector<std::string>(record.begin(), record.begin() + whole));
      fields_.assign(record.begin() + whole, record.end());
      for (const std::string& note : Texts(object, "notes")) notes_.push_back("    " + note);
      return;
    } else {
      throw Bad_Object("\"type\" is " + Shown(type) +
                       "; a line is a session, header, error, send or recv");
    }
    Write_Waiting(line);
    Write(line, lines);
  }

  // "" or what the trace reader finds wrong at the end.
  std::string Finish() {
    Write_Waiting(0);
    return reader_.Finish();
  }

  std::int64_t Sessions() const { return sessions_; }

 private:
  // The decoded fields and notes of the last record, before the lines of
  // an object at line (0: anywhere).
  void Write_Waiting(std::int64_t line) {
    const auto room = line - next_line_;
    const bool fits =
        line == 0 || room >= static_cast<std::int64_t>(fields_.size() + notes_.size());
    std::vector<std::string> lines;
    if (fits || room < static_cast<std::int64_t>(notes_.size())) lines = fields_;
    lines.insert(lines.end(), notes_.begin(), notes_.end());
    fields_.clear();
    notes_.clear();
    for (const std::string& text : lines) Put(text);
  }

  // At line where the lines written so far leave room, blank lines before.
  void Write(std::int64_t line, const std::vector<std::string>& lines) {
    while (line > next_line_) Put("");
    for (const std::string& text : lines) Put(text);
  }

  void Put(std::string text) {
    const std::string error = reader_.Line(next_line_, text);
    if (!error.empty()) throw Bad_Object("the trace it makes, " + error);
    output_->Write(text + "\n");
    ++next_line_;
  }

  Trace_Output* output_;
  Trace_Sink checked_;  // the lines are read only to be checked
  Trace_Line_Reader reader_;
  std::int64_t next_line_ = 1;
  std::int64_t sessions_ = 0;
  std::vector<std::string> fields_;  // of the last record, waiting
  std::vector<std::string> notes_;
};

void Check_Format(const Json_Value& object) {
  const Json_Value* format = object.Member("format");
  const Json_Value* version = object.Member("version");
  std::int64_t number = 0;
  if (format == nullptr || format->text != kTraceJsonFormat || version == nullptr ||
      !version->Integer(0, INT64_MAX, &number))
    throw Bad_Object(std::string("not the first line of trace json, {\"format\":\"") +
                     kTraceJsonFormat + "\",\"version\":" + std::to_string(kTraceJsonVersion) +
                     "}");
  if (number != kTraceJsonVersion)
    throw Bad_Object("version " + std::to_string(number) + " of trace json; this nfcinit reads " +
                     "version " + std::to_string(kTraceJsonVersion));
}

}  // namespace

// Every subcommand takes the host as it may change it; this one only reads it.
// cppcheck-suppress constParameter
Outcome Trace_From_Json(Host& /*host*/, const Words& words) {
  const Words arguments = Trace_Arguments(words, 1, 2, "JSON [OUT]");
  const std::string& subcommand = arguments[0];
  Trace_Input input(arguments[1], subcommand, "trace json's output");
  Trace_Output output(arguments.size() > 2 ? arguments[2] : "-", input, subcommand);
  Trace_Writer writer(&output);
  const std::string name = input.Path() == "-" ? input.Name() : Shown(input.Path());
  const auto Refuse = [&](const std::string& what) {
    output.Abandon();
    throw Usage_Error(subcommand + ": " + name + " " + what + "; give what trace json writes");
  };
  std::string line;
  std::string reason;
  std::int64_t number = 0;
  bool format_seen = false;
  for (;;) {
    const Line_Read read = Read_Line(input.Stream(), &line, &reason, kMaxJsonLine);
    ++number;
    const std::string at = "line " + std::to_string(number) + ": ";
    if (read == Line_Read::kEnd) break;
    if (read == Line_Read::kTooLong)
      Refuse(at + "longer than " + std::to_string(kMaxJsonLine) + " bytes");
    if (read == Line_Read::kFailed)
      Refuse(at + "cannot be read" + (reason.empty() ? "" : " (" + reason + ")"));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    Json_Value object;
    const std::string error = Parse_Json(line, &object);
    if (!error.empty()) Refuse(at + "not JSON: " + error);
    try {
      if (!format_seen) {
        Check_Format(object);
        format_seen = true;
      } else {
        writer.Object(object);
      }
    } catch (const Bad_Object& bad) {
      Refuse(at + bad.what());
    }
  }
  const std::string read_error = input.Read_Error();
  if (!read_error.empty()) Refuse(read_error);
  if (!format_seen) Refuse("is empty");
  const std::string error = writer.Finish();
  if (!error.empty()) Refuse("makes a trace that ends early, " + error);
  if (writer.Sessions() == 0) Refuse("holds no session");
  output.Finish();
  return Outcome::kSuccess;
}
