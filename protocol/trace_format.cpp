#include "trace_format.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "frame_decoder.h"
#include "text_lines.h"

namespace {

constexpr char kSendWord[] = "send";
constexpr char kRecvWord[] = "recv";
constexpr char kSentPrefix[] = ">>>";
constexpr char kReceivedPrefix[] = "<<<";

struct Shown_Name {
  Trace_Shown shown;
  const char* name;
};

const Shown_Name kShownNames[] = {
    {Trace_Shown::kFrame, "frame"},     {Trace_Shown::kStart, "start"},
    {Trace_Shown::kLength, "length"},   {Trace_Shown::kResult, "result"},
    {Trace_Shown::kMaximum, "maximum"}, {Trace_Shown::kNone, "none"},
};

const char* Shown_Text(Trace_Shown shown) { return Trace_Shown_Name(shown); }

// Views, not strings: the reader calls this for every line of traces of
// hundreds of megabytes.
bool Starts_With(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string Bytes_Line(Trace_Call call, const Bytes& bytes) {
  const std::string prefix = call == Trace_Call::kSend ? kSentPrefix : kReceivedPrefix;
  return bytes.empty() ? prefix : prefix + " " + Hex_Bytes(bytes);
}

// Built in place: the tracer writes one for every call of its host.
std::string Field_Line(const Trace_Transfer& transfer) {
  const bool send = transfer.call == Trace_Call::kSend;
  std::string line;
  line.reserve(96);
  const auto Field = [&line](const char* key, const std::string& value) {
    line += ' ';
    line += key;
    line += '=';
    line += value;
  };
  line += send ? kSendWord : kRecvWord;
  Field("t", std::to_string(transfer.micros));
  Field("thread", std::to_string(transfer.thread));
  Field("handle", std::to_string(transfer.handle));
  Field(send ? "length" : "maximum", std::to_string(transfer.size));
  Field("wait", std::to_string(transfer.wait));
  Field("result", std::to_string(transfer.result));
  Field("shown", Shown_Text(transfer.shown));
  return line;
}

// The fields of a field line, in the order the writer gives them, each
// written as the writer writes it.  Views into the line: the reader calls
// this for every record of traces of hundreds of megabytes.
struct Field_Reader {
  // "send" or "recv", seven fields, and one more to name as unexpected.
  static constexpr std::size_t kMostWords = 9;
  std::string_view words[kMostWords];
  std::size_t count = 0;
  std::size_t next = 1;
  std::string error;

  // The value of the next field, which must be named key.
  std::string_view Take(std::string_view key) {
    if (!error.empty()) return {};
    if (next >= count || words[next].size() <= key.size() ||
        words[next].substr(0, key.size()) != key || words[next][key.size()] != '=') {
      error = "expected " + std::string(key) + "=... as field " + std::to_string(next);
      return {};
    }
    return words[next++].substr(key.size() + 1);
  }

  // A decimal number from minimum to maximum, as std::to_string writes it:
  // a minus only before a negative number, no leading zeros.
  std::int64_t Number(std::string_view key, std::int64_t minimum, std::int64_t maximum) {
    const std::string_view text = Take(key);
    if (!error.empty()) return 0;
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    std::int64_t value = 0;
    bool valid = !digits.empty() && digits.size() <= 18;
    for (const char c : digits) {
      if (c < '0' || c > '9') valid = false;
      if (valid) value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (!valid || value < minimum || value > maximum) {
      error = std::string(key) + "=" + std::string(text) + " is not a number from " +
              std::to_string(minimum) + " to " + std::to_string(maximum);
      return 0;
    }
    // "007", "-0": what std::to_string never writes.
    if ((digits.size() > 1 && digits[0] == '0') || (negative && value == 0))
      error = std::string(key) + "=" + std::string(text) +
              " is not a number as writers write it (" + std::string(key) + "=" +
              std::to_string(value) + ")";
    return value;
  }

  // The next field, which holds any value of its type.
  template <typename Value>
  Value Field(std::string_view key) {
    return static_cast<Value>(
        Number(key, std::numeric_limits<Value>::min(), std::numeric_limits<Value>::max()));
  }

  // Splits line into words; "" or what breaks the rule of single spaces.
  std::string Split(std::string_view line) {
    for (std::size_t at = 0;;) {
      const std::size_t end = std::min(line.find(' ', at), line.size());
      if (end == at) return "the fields are not separated by single spaces, with none at the end";
      if (count < kMostWords) words[count++] = line.substr(at, end - at);
      if (end == line.size()) return "";
      at = end + 1;
    }
  }
};

std::string Parse_Field_Line(std::string_view line, Trace_Transfer* transfer) {
  Field_Reader reader;
  std::string error = reader.Split(line);
  if (!error.empty()) return error;
  const bool send = reader.words[0] == kSendWord;
  transfer->call = send ? Trace_Call::kSend : Trace_Call::kRecv;
  transfer->micros = reader.Number("t", 0, kMaxTraceMicros);
  transfer->thread = reader.Field<std::uint32_t>("thread");
  transfer->handle = reader.Field<std::int32_t>("handle");
  transfer->size = reader.Field<std::uint32_t>(send ? "length" : "maximum");
  transfer->wait = reader.Field<std::int32_t>("wait");
  transfer->result = reader.Field<std::int32_t>("result");
  const std::string_view shown = reader.Take("shown");
  if (!reader.error.empty()) return reader.error;
  if (reader.next != reader.count)
    return "unexpected \"" + std::string(reader.words[reader.next]) + "\" after shown=";
  bool known = false;
  for (const Shown_Name& entry : kShownNames) {
    if (shown == entry.name) {
      transfer->shown = entry.shown;
      known = true;
    }
  }
  const bool fits =
      send ? transfer->shown == Trace_Shown::kFrame || transfer->shown == Trace_Shown::kStart ||
                 transfer->shown == Trace_Shown::kNone
           : transfer->shown != Trace_Shown::kFrame && transfer->shown != Trace_Shown::kStart;
  if (!known || !fits)
    return "shown=" + std::string(shown) + " does not fit a " + std::string(reader.words[0]) +
           " record";
  return "";
}

// How many bytes a record's bytes line must hold; -1 for as many as the
// length byte says.
std::int64_t Expected_Count(const Trace_Transfer& transfer) {
  switch (transfer.shown) {
    case Trace_Shown::kFrame:
    case Trace_Shown::kMaximum:
      return transfer.size;
    case Trace_Shown::kStart:
      return kMaxTracedBytes;
    case Trace_Shown::kResult:
      return transfer.result;
    case Trace_Shown::kNone:
      return 0;
    case Trace_Shown::kLength:
      break;
  }
  return -1;
}

// What the fields of a record allow it to show; "" or the contradiction.
std::string Check_Fields(const Trace_Transfer& transfer) {
  // Written out only for an error: this runs for every record.
  const auto shown = [&transfer] { return std::string("shown=") + Shown_Text(transfer.shown); };
  const auto size = [&transfer] {
    return (transfer.call == Trace_Call::kSend ? "length=" : "maximum=") +
           std::to_string(transfer.size);
  };
  const auto result = [&transfer] { return "result=" + std::to_string(transfer.result); };
  if (transfer.call == Trace_Call::kSend) {
    if (transfer.shown == Trace_Shown::kFrame && transfer.size > kMaxTracedBytes)
      return shown() + " where " + size() + " means shown=start (the first " +
             std::to_string(kMaxTracedBytes) + " bytes)";
    if (transfer.shown == Trace_Shown::kStart && transfer.size <= kMaxTracedBytes)
      return shown() + " where " + size() + " means shown=frame (the whole frame)";
    if (transfer.shown == Trace_Shown::kNone && transfer.size == 0)
      return shown() + " where " + size() + " means shown=frame (an empty frame, >>> alone)";
    return "";
  }
  if (transfer.shown == Trace_Shown::kNone) return "";
  if (transfer.result < 0) return shown() + " where " + result() + " means no reply came";
  if (transfer.size == 0) return shown() + " where " + size() + " means shown=none";
  // Earlier writers showed a result from 1 up to the maximum, when it fell
  // short of the length byte.
  if (transfer.shown == Trace_Shown::kResult && transfer.result == 0)
    return shown() + " where " + result() + " means shown=none";
  if (transfer.shown == Trace_Shown::kResult &&
      static_cast<std::int64_t>(transfer.result) > transfer.size)
    return shown() + " where " + result() + " is more than " + size() + " (that is shown=maximum)";
  return "";
}

// What the length byte of a receive's reply says against what the record
// shows; "" or the contradiction.
std::string Check_Length_Byte(const Trace_Transfer& transfer) {
  const auto count = static_cast<std::int64_t>(transfer.bytes.size());
  const std::int64_t length =
      transfer.bytes.empty() ? 0 : std::max<std::int64_t>(transfer.bytes[0], 1);
  const auto says = [length] { return "byte 0 says " + std::to_string(length); };
  const auto maximum = [&transfer] { return "maximum=" + std::to_string(transfer.size); };
  switch (transfer.shown) {
    case Trace_Shown::kLength:
      if (count == 0 || count != length)
        return std::to_string(count) + " bytes where shown=length means as many as byte 0 says (" +
               std::to_string(length) + ")";
      if (length > transfer.size)
        return "shown=length where " + says() + ", more than " + maximum() +
               " (that is shown=maximum)";
      return "";
    case Trace_Shown::kMaximum:
      if (length <= transfer.size)
        return "shown=maximum where " + says() + ", within " + maximum() +
               " (that is shown=length)";
      return "";
    case Trace_Shown::kResult:
      if (transfer.result >= length)
        return "shown=result where " + says() +
               ", not more than result=" + std::to_string(transfer.result) +
               " (that is shown=length)";
      return "";
    default:
      return "";
  }
}

// A record is one a writer writes: its fields allow what it shows, its
// bytes line holds as many bytes as that means, and those agree with it.
std::string Check_Record(const Trace_Transfer& transfer) {
  std::string error = Check_Fields(transfer);
  if (!error.empty()) return error;
  const std::int64_t expected = Expected_Count(transfer);
  const auto count = static_cast<std::int64_t>(transfer.bytes.size());
  if (expected >= 0 && count != expected)
    return std::to_string(count) + " bytes where shown=" + Shown_Text(transfer.shown) + " means " +
           std::to_string(expected);
  return transfer.call == Trace_Call::kRecv ? Check_Length_Byte(transfer) : "";
}

std::string At_Line(std::int64_t line, const std::string& text) {
  return "line " + std::to_string(line) + ": " + text;
}

const char* Call_Word(Trace_Call call) { return call == Trace_Call::kSend ? kSendWord : kRecvWord; }

bool Is_Lower_Hex_Digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

unsigned char Hex_Digit_Value(char c) {
  return static_cast<unsigned char>(c <= '9' ? c - '0' : c - 'a' + 10);
}

// A bytes line exactly as the writer writes it: the prefix alone, or the
// prefix and lower-case hex pairs, each after one space.
//   ">>> 03 21 07"   03 21 07
bool Read_Bytes_Line(std::string_view line, Bytes* bytes) {
  const std::string_view hex = line.substr(std::strlen(kSentPrefix));
  bytes->clear();
  if (hex.size() % 3 != 0) return false;
  for (std::size_t at = 0; at < hex.size(); at += 3) {
    if (hex[at] != ' ' || !Is_Lower_Hex_Digit(hex[at + 1]) || !Is_Lower_Hex_Digit(hex[at + 2]))
      return false;
    bytes->push_back(static_cast<unsigned char>(Hex_Digit_Value(hex[at + 1]) << 4 |
                                                Hex_Digit_Value(hex[at + 2])));
  }
  return true;
}
}  // namespace

const char* Trace_Shown_Name(Trace_Shown shown) {
  for (const Shown_Name& entry : kShownNames)
    if (entry.shown == shown) return entry.name;
  return "none";
}

bool Trace_Shown_Of(std::string_view name, Trace_Shown* shown) {
  const auto* const found =
      std::find_if(std::begin(kShownNames), std::end(kShownNames),
                   [name](const Shown_Name& entry) { return name == entry.name; });
  if (found == std::end(kShownNames)) return false;
  *shown = found->shown;
  return true;
}

void Show_Sent(unsigned int length, const unsigned char* buffer, Trace_Transfer* transfer) {
  transfer->bytes.clear();
  if (buffer == nullptr || length == 0) {
    transfer->shown = length == 0 ? Trace_Shown::kFrame : Trace_Shown::kNone;
    return;
  }
  const std::size_t count = std::min<std::size_t>(length, kMaxTracedBytes);
  transfer->shown = count < length ? Trace_Shown::kStart : Trace_Shown::kFrame;
  transfer->bytes.assign(buffer, buffer + count);
}

void Show_Received(unsigned int maximum, const unsigned char* buffer, int result,
                   Trace_Transfer* transfer) {
  transfer->bytes.clear();
  transfer->shown = Trace_Shown::kNone;
  if (buffer == nullptr || result < 0 || maximum == 0) return;
  // Not bounded by the result: modules that return 0 for success write
  // their whole reply all the same.
  //   result=0, buffer 05 07 00 aa bb ...   <<< 05 07 00 aa bb
  std::size_t count = std::max<std::size_t>(buffer[0], 1);
  transfer->shown = Trace_Shown::kLength;
  if (maximum < count) {
    count = maximum;
    transfer->shown = Trace_Shown::kMaximum;
  }
  transfer->bytes.assign(buffer, buffer + count);
}

std::vector<std::string> Trace_Record_Lines(const Trace_Transfer& transfer, Reply_Meanings meanings,
                                            const std::vector<std::string>& notes) {
  std::vector<std::string> lines = {Field_Line(transfer)};
  if (transfer.shown != Trace_Shown::kNone) {
    lines.push_back(Bytes_Line(transfer.call, transfer.bytes));
    const std::vector<std::string> fields =
        transfer.call == Trace_Call::kSend
            ? Describe_Command(transfer.bytes)
            : Describe_Reply(transfer.bytes, meanings == Reply_Meanings::kSimulated);
    for (const std::string& field : fields) lines.push_back("    " + field);
  }
  for (const std::string& note : notes) lines.push_back("    " + note);
  return lines;
}

std::string Trace_Header_Line(const std::string& key, const std::string& value) {
  return "header " + key + " " + value;
}

std::string Trace_Error_Line(const std::string& text) { return "error " + text; }

namespace {

// Reads a trace line by line.  A record is whole at its field line when it
// shows no bytes, else at its bytes line, which must be the next line; it
// goes to the sink when the next record line (or the end) comes, after the
// lines that follow it.
class Trace_Reader {
 public:
  explicit Trace_Reader(Trace_Sink* sink) : sink_(sink) {}

  // The line goes to the sink after what it closes, as read.
  std::string Line(std::int64_t number, std::string& line) {
    const bool carriage_return = !line.empty() && line.back() == '\r';
    if (carriage_return) line.pop_back();
    std::string error = Read(number, line);
    if (carriage_return) line.push_back('\r');
    if (error.empty()) sink_->Line(number, line);
    return error;
  }

  // At the end of the trace: a record still waiting for its bytes line is
  // an error; a whole one goes to the sink.
  std::string Finish() {
    if (awaiting_bytes_) return Missing_Bytes_Line();
    Hand_On();
    return "";
  }

  // A whole record goes to the sink now, without waiting for the line after it.
  void Hand_On_Whole() { Hand_On(); }

 private:
  static constexpr const char* kVersionStart = "nfcinit-trace ";
  static constexpr const char* kHeaderStart = "header ";
  static constexpr const char* kErrorStart = "error ";

  std::string Read(std::int64_t number, const std::string& line) {
    const bool after_field_line = field_line_ == number - 1;
    if (awaiting_bytes_) {
      awaiting_bytes_ = false;
      if (!Starts_With(line,
                       open_.transfer.call == Trace_Call::kSend ? kSentPrefix : kReceivedPrefix))
        return Missing_Bytes_Line();
      return Bytes_Line(number, line);
    }
    // Decoded fields, notes, comments, blank lines; and, told by its first
    // byte, most of a host's own output.
    if (line.empty() || std::string_view("n><shre").find(line[0]) == std::string_view::npos)
      return "";
    if (line == kTraceVersionLine) {
      Hand_On();
      ++sessions_;
      sink_->Version(number);
      return "";
    }
    if (Starts_With(line, kVersionStart))
      return At_Line(number, "\"" + line + "\" is not a version this reader knows (" +
                                 kTraceVersionLine + ")");
    const bool bytes_line = Starts_With(line, kSentPrefix) || Starts_With(line, kReceivedPrefix);
    const bool field_line = Starts_With(line, "send ") || Starts_With(line, "recv ");
    const bool header = Starts_With(line, kHeaderStart);
    const bool error = Starts_With(line, kErrorStart);
    // Anything else is a host's own output around the trace.
    if (!bytes_line && !field_line && !header && !error) return "";
    if (sessions_ == 0)
      return At_Line(number,
                     std::string("a record before the first \"") + kTraceVersionLine + "\" line");
    if (bytes_line) return Stray_Bytes_Line(number, line, after_field_line);
    Hand_On();
    if (header) return Header_Line(number, line.substr(std::strlen(kHeaderStart)));
    if (error) {
      if (line.size() == std::strlen(kErrorStart))
        return At_Line(number, "an error line without its text; write error TEXT");
      sink_->Error(line.substr(std::strlen(kErrorStart)));
      return "";
    }
    return Field_Line(number, line);
  }

  // The whole record in hand, if any, goes to the sink.
  void Hand_On() {
    if (!whole_) return;
    whole_ = false;
    sink_->Transfer(open_);
  }

  // A bytes line where no record waits for one.
  std::string Stray_Bytes_Line(std::int64_t number, const std::string& line,
                               bool after_field_line) const {
    const std::string word = line.substr(0, std::strlen(kSentPrefix));
    const Trace_Call call = word == kSentPrefix ? Trace_Call::kSend : Trace_Call::kRecv;
    if (after_field_line && open_.transfer.call == call)
      return At_Line(number, word + " line after a " + Call_Word(call) +
                                 " record with shown=none, which has no bytes line");
    return At_Line(number, word + " line without its " + Call_Word(call) + " line just before it");
  }

  std::string Missing_Bytes_Line() const {
    return At_Line(open_.line, std::string("the ") + Call_Word(open_.transfer.call) +
                                   " record shows bytes, but no bytes line follows it");
  }

  std::string Header_Line(std::int64_t number, const std::string& rest) {
    const std::size_t space = rest.find(' ');
    if (space == 0 || rest.empty())
      return At_Line(number, "a header line without its key; write header KEY VALUE");
    if (space == std::string::npos)
      return At_Line(number, "header " + rest +
                                 " has no space after its key; write header KEY VALUE (the value "
                                 "may be empty)");
    sink_->Header(rest.substr(0, space), rest.substr(space + 1));
    return "";
  }

  std::string Field_Line(std::int64_t number, const std::string& line) {
    // The bytes keep their storage from record to record.
    Bytes bytes = std::move(open_.transfer.bytes);
    bytes.clear();
    open_ = Traced_Transfer();
    open_.transfer.bytes = std::move(bytes);
    open_.line = number;
    field_line_ = number;
    std::string error = Parse_Field_Line(line, &open_.transfer);
    if (!error.empty()) return At_Line(number, error);
    if (open_.transfer.shown != Trace_Shown::kNone) {
      awaiting_bytes_ = true;
      return "";
    }
    return Close(number);
  }

  std::string Bytes_Line(std::int64_t number, const std::string& line) {
    if (!Read_Bytes_Line(line, &open_.transfer.bytes))
      return At_Line(number,
                     "the bytes are not lower-case hex pairs separated by single spaces after " +
                         line.substr(0, std::strlen(kSentPrefix)) + " and one space");
    open_.bytes_line = number;
    return Close(number);
  }

  // The record in hand is whole: it must be one a writer writes.
  std::string Close(std::int64_t number) {
    const std::string error = Check_Record(open_.transfer);
    if (!error.empty()) return At_Line(number, error);
    whole_ = true;
    return "";
  }

  Trace_Sink* sink_;
  std::int64_t sessions_ = 0;
  Traced_Transfer open_;
  bool awaiting_bytes_ = false;
  bool whole_ = false;            // open_ is whole and not yet handed on
  std::int64_t field_line_ = -1;  // of the last field line read
};

// Keeps all of a trace.
class Collecting_Sink : public Trace_Sink {
 public:
  explicit Collecting_Sink(Parsed_Trace* trace) : trace_(trace) {}
  void Version(std::int64_t line) override {
    if (++trace_->sessions == 2) trace_->second_session_line = line;
  }
  void Header(const std::string& key, const std::string& value) override {
    trace_->header.emplace_back(key, value);
  }
  void Error(const std::string& text) override { trace_->errors.push_back(text); }
  void Transfer(const Traced_Transfer& transfer) override { trace_->transfers.push_back(transfer); }

 private:
  Parsed_Trace* trace_;
};

}  // namespace

struct Trace_Line_Reader::Reader {
  explicit Reader(Trace_Sink* sink) : reader(sink) {}
  Trace_Reader reader;
};

Trace_Line_Reader::Trace_Line_Reader(Trace_Sink* sink) : reader_(std::make_unique<Reader>(sink)) {}

Trace_Line_Reader::~Trace_Line_Reader() = default;

std::string Trace_Line_Reader::Line(std::int64_t number, std::string& line) {
  return reader_->reader.Line(number, line);
}

void Trace_Line_Reader::Hand_On_Whole() { reader_->reader.Hand_On_Whole(); }

std::string Trace_Line_Reader::Finish() { return reader_->reader.Finish(); }

std::string Stream_Trace(std::istream& input, Trace_Sink* sink) {
  Trace_Reader reader(sink);
  std::string line;
  std::string reason;
  for (std::int64_t number = 1;; ++number) {
    switch (Read_Line(input, &line, &reason)) {
      case Line_Read::kLine:
        break;
      case Line_Read::kEnd:
        return reader.Finish();
      case Line_Read::kTooLong:
        return At_Line(number, "longer than " + std::to_string(kMaxLineBytes) +
                                   " bytes, the most a trace line holds");
      case Line_Read::kFailed:
        return At_Line(number, "cannot be read" + (reason.empty() ? "" : " (" + reason + ")"));
    }
    std::string error = reader.Line(number, line);
    if (!error.empty()) return error;
  }
}

std::string Parse_Trace(std::istream& input, Parsed_Trace* trace) {
  *trace = Parsed_Trace();
  Collecting_Sink sink(trace);
  return Stream_Trace(input, &sink);
}

long First_Difference(const Bytes& expected, const Bytes& actual) {
  const std::size_t common = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < common; ++i)
    if (expected[i] != actual[i]) return static_cast<long>(i);
  return expected.size() == actual.size() ? -1 : static_cast<long>(common);
}

std::string Describe_Difference(const Bytes& expected, const Bytes& actual) {
  const long at = First_Difference(expected, actual);
  if (at < 0) return "";
  const auto index = static_cast<std::size_t>(at);
  const auto Byte = [](const Bytes& bytes, std::size_t i) {
    return i < bytes.size() ? Hex_Bytes(&bytes[i], 1) : std::string("nothing");
  };
  return "byte " + std::to_string(at) + ": expected " + Byte(expected, index) + ", got " +
         Byte(actual, index);
}
