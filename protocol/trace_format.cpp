#include "trace_format.h"

#include <algorithm>
#include <cstring>
#include <limits>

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

const char* Shown_Text(Trace_Shown shown) {
  for (const Shown_Name& entry : kShownNames)
    if (entry.shown == shown) return entry.name;
  return "none";
}

bool Starts_With(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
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
// written as the writer writes it.
struct Field_Reader {
  std::vector<std::string> words;
  std::size_t next = 1;
  std::string error;

  // The value of the next field, which must be named key.
  std::string Take(const std::string& key) {
    if (!error.empty()) return "";
    if (next >= words.size() || !Starts_With(words[next], key + "=")) {
      error = "expected " + key + "=... as field " + std::to_string(next);
      return "";
    }
    return words[next++].substr(key.size() + 1);
  }

  // A decimal number from minimum to maximum, as std::to_string writes it:
  // a minus only before a negative number, no leading zeros.
  std::int64_t Number(const std::string& key, std::int64_t minimum, std::int64_t maximum) {
    const std::string text = Take(key);
    if (!error.empty()) return 0;
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    std::int64_t value = 0;
    bool valid = !digits.empty() && digits.size() <= 18;
    for (const char c : digits) {
      if (c < '0' || c > '9') valid = false;
      if (valid) value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (!valid || value < minimum || value > maximum) {
      error = key + "=" + text + " is not a number from " + std::to_string(minimum) + " to " +
              std::to_string(maximum);
      return 0;
    }
    if (std::to_string(value) != text)
      error = key + "=" + text + " is not a number as writers write it (" + key + "=" +
              std::to_string(value) + ")";
    return value;
  }

  // The next field, which holds any value of its type.
  template <typename Value>
  Value Field(const std::string& key) {
    return static_cast<Value>(
        Number(key, std::numeric_limits<Value>::min(), std::numeric_limits<Value>::max()));
  }
};

// The words of a field line; "" or what breaks the rule of single spaces.
std::string Split_Fields(const std::string& line, std::vector<std::string>* words) {
  for (std::size_t at = 0;;) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end == at) return "the fields are not separated by single spaces, with none at the end";
    words->push_back(line.substr(at, end - at));
    if (end == line.size()) return "";
    at = end + 1;
  }
}

std::string Parse_Field_Line(const std::string& line, Trace_Transfer* transfer) {
  Field_Reader reader;
  std::string error = Split_Fields(line, &reader.words);
  if (!error.empty()) return error;
  const bool send = reader.words[0] == kSendWord;
  transfer->call = send ? Trace_Call::kSend : Trace_Call::kRecv;
  transfer->micros = reader.Number("t", 0, kMaxTraceMicros);
  transfer->thread = reader.Field<std::uint32_t>("thread");
  transfer->handle = reader.Field<std::int32_t>("handle");
  transfer->size = reader.Field<std::uint32_t>(send ? "length" : "maximum");
  transfer->wait = reader.Field<std::int32_t>("wait");
  transfer->result = reader.Field<std::int32_t>("result");
  const std::string shown = reader.Take("shown");
  if (!reader.error.empty()) return reader.error;
  if (reader.next != reader.words.size())
    return "unexpected \"" + reader.words[reader.next] + "\" after shown=";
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
  if (!known || !fits) return "shown=" + shown + " does not fit a " + reader.words[0] + " record";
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
  const std::string shown = std::string("shown=") + Shown_Text(transfer.shown);
  const std::string size =
      (transfer.call == Trace_Call::kSend ? "length=" : "maximum=") + std::to_string(transfer.size);
  const std::string result = "result=" + std::to_string(transfer.result);
  if (transfer.call == Trace_Call::kSend) {
    if (transfer.shown == Trace_Shown::kFrame && transfer.size > kMaxTracedBytes)
      return shown + " where " + size + " means shown=start (the first " +
             std::to_string(kMaxTracedBytes) + " bytes)";
    if (transfer.shown == Trace_Shown::kStart && transfer.size <= kMaxTracedBytes)
      return shown + " where " + size + " means shown=frame (the whole frame)";
    if (transfer.shown == Trace_Shown::kNone && transfer.size == 0)
      return shown + " where " + size + " means shown=frame (an empty frame, >>> alone)";
    return "";
  }
  if (transfer.shown == Trace_Shown::kNone) return "";
  if (transfer.result < 0) return shown + " where " + result + " means no reply came";
  if (transfer.size == 0) return shown + " where " + size + " means shown=none";
  // Earlier writers showed a result from 1 up to the maximum, when it fell
  // short of the length byte.
  if (transfer.shown == Trace_Shown::kResult && transfer.result == 0)
    return shown + " where " + result + " means shown=none";
  if (transfer.shown == Trace_Shown::kResult &&
      static_cast<std::int64_t>(transfer.result) > transfer.size)
    return shown + " where " + result + " is more than " + size + " (that is shown=maximum)";
  return "";
}

// What the length byte of a receive's reply says against what the record
// shows; "" or the contradiction.
std::string Check_Length_Byte(const Trace_Transfer& transfer) {
  const auto count = static_cast<std::int64_t>(transfer.bytes.size());
  const std::int64_t length =
      transfer.bytes.empty() ? 0 : std::max<std::int64_t>(transfer.bytes[0], 1);
  const std::string says = "byte 0 says " + std::to_string(length);
  const std::string maximum = "maximum=" + std::to_string(transfer.size);
  switch (transfer.shown) {
    case Trace_Shown::kLength:
      if (count == 0 || count != length)
        return std::to_string(count) + " bytes where shown=length means as many as byte 0 says (" +
               std::to_string(length) + ")";
      if (length > transfer.size)
        return "shown=length where " + says + ", more than " + maximum + " (that is shown=maximum)";
      return "";
    case Trace_Shown::kMaximum:
      if (length <= transfer.size)
        return "shown=maximum where " + says + ", within " + maximum + " (that is shown=length)";
      return "";
    case Trace_Shown::kResult:
      if (transfer.result >= length)
        return "shown=result where " + says +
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

// A bytes line exactly as the writer writes it: the prefix alone, or the
// prefix, one space and lower-case hex pairs one space apart.
bool Read_Bytes_Line(const std::string& line, Bytes* bytes) {
  const std::string hex = line.substr(std::strlen(kSentPrefix));
  if (hex.empty()) return true;
  if (hex.size() < 2 || hex[0] != ' ' ||
      Parse_Hex(std::string_view(hex).substr(1), bytes) != Hex_Error::kNone)
    return false;
  return Hex_Bytes(*bytes) == hex.substr(1);
}
}  // namespace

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
// shows no bytes, else at its bytes line, which must be the next line.
class Trace_Reader {
 public:
  explicit Trace_Reader(Parsed_Trace* trace) : trace_(trace) {}

  std::string Line(std::int64_t number, std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool after_field_line = field_line_ == number - 1;
    if (awaiting_bytes_) {
      awaiting_bytes_ = false;
      if (!Starts_With(line,
                       open_.transfer.call == Trace_Call::kSend ? kSentPrefix : kReceivedPrefix))
        return Missing_Bytes_Line();
      return Bytes_Line(number, line);
    }
    // Decoded fields, notes, comments, blank lines.
    if (line.empty() || line[0] == ' ' || line[0] == '#') return "";
    if (line == kTraceVersionLine) {
      if (++trace_->sessions == 2) trace_->second_session_line = number;
      return "";
    }
    if (Starts_With(line, kVersionStart))
      return At_Line(number, "\"" + line + "\" is not a version this reader knows (" +
                                 kTraceVersionLine + ")");
    const bool bytes_line = Starts_With(line, kSentPrefix) || Starts_With(line, kReceivedPrefix);
    const bool field_line = Starts_With(line, std::string(kSendWord) + " ") ||
                            Starts_With(line, std::string(kRecvWord) + " ");
    const bool header = Starts_With(line, kHeaderStart);
    const bool error = Starts_With(line, kErrorStart);
    // Anything else is a host's own output around the trace.
    if (!bytes_line && !field_line && !header && !error) return "";
    if (trace_->sessions == 0)
      return At_Line(number,
                     std::string("a record before the first \"") + kTraceVersionLine + "\" line");
    if (bytes_line) return Stray_Bytes_Line(number, line, after_field_line);
    if (header) return Header_Line(number, line.substr(std::strlen(kHeaderStart)));
    if (error) {
      trace_->errors.push_back(line.substr(std::strlen(kErrorStart)));
      return "";
    }
    return Field_Line(number, line);
  }

  // At the end of the trace: a record still waiting for its bytes line.
  std::string Finish() { return awaiting_bytes_ ? Missing_Bytes_Line() : ""; }

 private:
  static constexpr const char* kVersionStart = "nfcinit-trace ";
  static constexpr const char* kHeaderStart = "header ";
  static constexpr const char* kErrorStart = "error ";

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
    trace_->header.emplace_back(rest.substr(0, space), rest.substr(space + 1));
    return "";
  }

  std::string Field_Line(std::int64_t number, const std::string& line) {
    open_ = Traced_Transfer();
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
    trace_->transfers.push_back(open_);
    return "";
  }

  Parsed_Trace* trace_;
  Traced_Transfer open_;
  bool awaiting_bytes_ = false;
  std::int64_t field_line_ = -1;  // of the last field line read
};

}  // namespace

std::string Parse_Trace(std::istream& input, Parsed_Trace* trace) {
  *trace = Parsed_Trace();
  Trace_Reader reader(trace);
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
