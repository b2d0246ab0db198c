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

// One object of a JSON line, its members read as a record's fields.
class Object_Reader {
 public:
  Object_Reader(const Json_Document& document, const Json_Node& object)
      : document_(document), object_(object) {}

  const Json_Node* Find(const char* name) const { return document_.Member(object_, name); }

  const Json_Node& Member(const char* name) const {
    const Json_Node* member = Find(name);
    if (member == nullptr) throw Bad_Object(std::string("no \"") + name + "\"");
    return *member;
  }

  std::int64_t Integer(const char* name, std::int64_t minimum, std::int64_t maximum) const {
    std::int64_t value = 0;
    if (!Member(name).Integer(minimum, maximum, &value))
      throw Bad_Object(Quoted(name) + " is not a whole number from " + std::to_string(minimum) +
                       " to " + std::to_string(maximum));
    return value;
  }

  // A string that one trace line can hold as it is: no line end in it, and
  // none at its end that the reader would take for one.
  const std::string& Text(const char* name) const { return Line_Text(Member(name), name); }

  std::vector<std::string> Texts(const char* name) const {
    const Json_Node* member = Find(name);
    if (member == nullptr) return {};
    if (member->kind != Json_Node::Kind::kArray)
      throw Bad_Object(Quoted(name) + " is not an array of strings");
    std::vector<std::string> texts;
    for (std::size_t at = 0; at < member->items.size(); ++at)
      texts.push_back(Line_Text(document_.Item(*member, at), name));
    return texts;
  }

  // The fields and bytes of a record object.
  Trace_Transfer Transfer(bool send) const {
    Trace_Transfer transfer;
    transfer.call = send ? Trace_Call::kSend : Trace_Call::kRecv;
    transfer.micros = Integer("t", 0, kMaxTraceMicros);
    transfer.thread = static_cast<std::uint32_t>(Integer("thread", 0, 4294967295LL));
    transfer.handle = static_cast<std::int32_t>(Integer("handle", -2147483648LL, 2147483647));
    transfer.size =
        static_cast<std::uint32_t>(Integer(send ? "length" : "maximum", 0, 4294967295LL));
    transfer.wait = static_cast<std::int32_t>(Integer("wait", -2147483648LL, 2147483647));
    transfer.result = static_cast<std::int32_t>(Integer("result", -2147483648LL, 2147483647));
    if (!Trace_Shown_Of(Text("shown"), &transfer.shown))
      throw Bad_Object(R"("shown" is none of frame, start, length, result, maximum, none)");
    const Json_Node& bytes = Member("bytes");
    if (transfer.shown == Trace_Shown::kNone) {
      if (bytes.kind != Json_Node::Kind::kNull)
        throw Bad_Object(R"("bytes" is not null, where shown is none)");
      return transfer;
    }
    if (bytes.kind != Json_Node::Kind::kString ||
        (!bytes.text.empty() && Parse_Hex(bytes.text, &transfer.bytes) != Hex_Error::kNone))
      throw Bad_Object(R"("bytes" is not a string of spaced hex pairs, e.g. "03 21 07")");
    return transfer;
  }

  // The meanings of the reply's fields that the object gives: those of any
  // module when its fields are those, else the simulated module's.
  Reply_Meanings Meanings(const Trace_Transfer& transfer) const {
    const Json_Node* frame = Find("frame");
    const Json_Node* fields_node = frame != nullptr && frame->kind == Json_Node::Kind::kObject
                                       ? document_.Member(*frame, "fields")
                                       : nullptr;
    if (transfer.call == Trace_Call::kSend || fields_node == nullptr)
      return Reply_Meanings::kSimulated;
    std::vector<std::string> fields;
    for (std::size_t at = 0; at < fields_node->items.size(); ++at)
      fields.push_back(document_.Item(*fields_node, at).text);
    return fields == Describe_Reply(transfer.bytes, false) &&
                   fields != Describe_Reply(transfer.bytes, true)
               ? Reply_Meanings::kUnknown
               : Reply_Meanings::kSimulated;
  }

 private:
  static std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }

  static const std::string& Line_Text(const Json_Node& member, const char* name) {
    if (member.kind != Json_Node::Kind::kString)
      throw Bad_Object(Quoted(name) + " is not a string");
    const std::string& text = member.text;
    if (text.find('\n') != std::string::npos || (!text.empty() && text.back() == '\r'))
      throw Bad_Object(Quoted(name) + " holds a line end, which no line of a trace holds");
    return text;
  }

  const Json_Document& document_;
  const Json_Node& object_;
};

// Writes the lines of each object where it says, as far as the lines
// before leave room.  A record's decoded fields wait for the next object:
// they are for people, and left out when the record and its notes would
// otherwise push that object past its line, as in a trace whose writer
// decoded nothing.
class Trace_Writer {
 public:
  explicit Trace_Writer(Trace_Output* output) : output_(output), reader_(&checked_) {}

  // The lines of one JSON object.
  void Object(const Json_Document& document) {
    if (document.Root().kind != Json_Node::Kind::kObject) throw Bad_Object("not a JSON object");
    const Object_Reader object(document, document.Root());
    const std::string& type = object.Text("type");
    std::int64_t line = 0;
    if (object.Find("line") != nullptr) line = object.Integer("line", 1, INT64_MAX);
    std::vector<std::string> lines;
    if (type == "session") {
      lines = {kTraceVersionLine};
      ++sessions_;
    } else if (type == "header") {
      const std::string& key = object.Text("key");
      if (key.empty() || key.find(' ') != std::string::npos)
        throw Bad_Object(R"("key" is empty or holds a space; a header's key is one word)");
      lines = {Trace_Header_Line(key, object.Text("value"))};
    } else if (type == "error") {
      lines = {Trace_Error_Line(object.Text("text"))};
    } else if (type == "send" || type == "recv") {
      const Trace_Transfer transfer = object.Transfer(type == "send");
      std::vector<std::string> record = Trace_Record_Lines(transfer, object.Meanings(transfer));
      // The field line and the bytes line, then the decoded fields.
      const auto whole = static_cast<std::ptrdiff_t>(transfer.shown == Trace_Shown::kNone ? 1 : 2);
      Write_Waiting(line);
      Write(line, std::vector<std::string>(record.begin(), record.begin() + whole));
      fields_.assign(record.begin() + whole, record.end());
      for (const std::string& note : object.Texts("notes")) notes_.push_back("    " + note);
      return;
    } else {
      throw Bad_Object(R"("type" is )" + Shown(type) +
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

void Check_Format(const Json_Document& document) {
  const Json_Node* format = document.Member(document.Root(), "format");
  const Json_Node* version = document.Member(document.Root(), "version");
  std::int64_t number = 0;
  if (format == nullptr || format->text != kTraceJsonFormat || version == nullptr ||
      !version->Integer(0, INT64_MAX, &number))
    throw Bad_Object(std::string(R"(not the first line of trace json, {"format":")") +
                     kTraceJsonFormat + R"(","version":)" + std::to_string(kTraceJsonVersion) +
                     "}");
  if (number != kTraceJsonVersion)
    throw Bad_Object("version " + std::to_string(number) + " of trace json; this nfcinit reads " +
                     "version " + std::to_string(kTraceJsonVersion));
}

// The JSON lines of input, each object to writer; Bad_Object names the
// line of the first that cannot be.
void Read_Json_Lines(Trace_Input* input, Trace_Writer* writer) {
  std::string line;
  std::string reason;
  bool format_seen = false;
  for (std::int64_t number = 1;; ++number) {
    const Line_Read read = Read_Line(input->Stream(), &line, &reason, kMaxJsonLine);
    const std::string at = "line " + std::to_string(number) + ": ";
    if (read == Line_Read::kEnd) break;
    if (read == Line_Read::kTooLong)
      throw Bad_Object(at + "longer than " + std::to_string(kMaxJsonLine) + " bytes");
    if (read == Line_Read::kFailed)
      throw Bad_Object(at + "cannot be read" + (reason.empty() ? "" : " (" + reason + ")"));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    Json_Document document;
    const std::string error = document.Parse(line);
    if (!error.empty()) {
      std::string what = at;
      what += "not JSON: ";
      what += error;
      throw Bad_Object(what);
    }
    try {
      if (format_seen)
        writer->Object(document);
      else
        Check_Format(document);
      format_seen = true;
    } catch (const Bad_Object& bad) {
      throw Bad_Object(at + bad.what());
    }
  }
  if (!format_seen) throw Bad_Object("is empty");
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
  std::string refused;
  try {
    Read_Json_Lines(&input, &writer);
    const std::string read_error = input.Read_Error();
    if (!read_error.empty()) throw Bad_Object(read_error);
    const std::string error = writer.Finish();
    if (!error.empty()) throw Bad_Object("makes a trace that ends early, " + error);
    if (writer.Sessions() == 0) throw Bad_Object("holds no session");
  } catch (const Bad_Object& bad) {
    refused = bad.what();
  }
  if (!refused.empty()) {
    output.Abandon();
    const std::string name = input.Path() == "-" ? input.Name() : Shown(input.Path());
    throw Usage_Error(subcommand + ": " + name + " " + refused + "; give what trace json writes");
  }
  output.Finish();
  return Outcome::kSuccess;
}
