#include "trace_format.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "frame_decoder.h"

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

// Views, not strings: the reader calls these for every line of traces of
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

// The fields of a field line, in the order the writer gives them.
struct Field_Reader {
  std::vector<std::string_view> words;
  std::size_t next = 1;
  std::string error;

  // The value of the next field, which must be named key.
  std::string_view Take(std::string_view key) {
    if (!error.empty()) return "";
    const bool named = next < words.size() && Starts_With(words[next], key) &&
                       words[next].size() > key.size() && words[next][key.size()] == '=';
    if (!named) {
      error = "expected " + std::string(key) + "=... as field " + std::to_string(next);
      return "";
    }
    return words[next++].substr(key.size() + 1);
  }

  long long Number(std::string_view key, long long minimum, long long maximum) {
    const std::string_view text = Take(key);
    if (!error.empty()) return 0;
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    long long value = 0;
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
    return value;
  }
};

std::vector<std::string_view> Split_Words(std::string_view line) {
  std::vector<std::string_view> words;
  words.reserve(8);
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

constexpr long long kIntMin = -2147483647LL - 1;
constexpr long long kIntMax = 2147483647LL;
constexpr long long kUnsignedMax = 4294967295LL;

std::string Parse_Field_Line(const std::string& line, Trace_Transfer* transfer) {
  Field_Reader reader;
  reader.words = Split_Words(line);
  const bool send = reader.words[0] == kSendWord;
  transfer->call = send ? Trace_Call::kSend : Trace_Call::kRecv;
  transfer->micros = reader.Number("t", 0, 999999999999999LL);
  transfer->thread = static_cast<unsigned long>(reader.Number("thread", 0, kUnsignedMax));
  transfer->handle = static_cast<int>(reader.Number("handle", kIntMin, kIntMax));
  transfer->size =
      static_cast<unsigned int>(reader.Number(send ? "length" : "maximum", 0, kUnsignedMax));
  transfer->wait = static_cast<int>(reader.Number("wait", kIntMin, kIntMax));
  transfer->result = static_cast<int>(reader.Number("result", kIntMin, kIntMax));
  const std::string shown(reader.Take("shown"));
  if (!reader.error.empty()) return reader.error;
  if (reader.next != reader.words.size())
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
    return "shown=" + shown + " does not fit a " + std::string(reader.words[0]) + " record";
  return "";
}

// How many bytes a record's bytes line must hold; -1 for any number.
long Expected_Count(const Trace_Transfer& transfer) {
  switch (transfer.shown) {
    case Trace_Shown::kFrame:
      return static_cast<long>(transfer.size);
    case Trace_Shown::kStart:
      return kMaxTracedBytes;
    case Trace_Shown::kResult:
      return transfer.result;
    case Trace_Shown::kMaximum:
      return static_cast<long>(transfer.size);
    case Trace_Shown::kNone:
      return 0;
    case Trace_Shown::kLength:
      break;
  }
  return -1;
}

std::string Check_Bytes(const Trace_Transfer& transfer) {
  const long expected = Expected_Count(transfer);
  const auto count = static_cast<long>(transfer.bytes.size());
  if (expected >= 0 && count != expected)
    return std::to_string(count) + " bytes where shown=" + Shown_Text(transfer.shown) + " means " +
           std::to_string(expected);
  if (transfer.shown == Trace_Shown::kLength) {
    const long length = transfer.bytes.empty() ? 0 : std::max<long>(transfer.bytes[0], 1);
    if (count == 0 || count != length)
      return std::to_string(count) + " bytes where shown=length means as many as byte 0 says (" +
             std::to_string(length) + ")";
    // Any other result, 0 included, means the reply is in the buffer.
    if (transfer.result < 0)
      return "shown=length where result=" + std::to_string(transfer.result) +
             " means no reply came";
  }
  return "";
}

std::string At_Line(int line, const std::string& text) {
  return "line " + std::to_string(line) + ": " + text;
}

// Finishes the record in hand: its bytes line must have come if it shows any.
std::string Close_Record(Traced_Transfer* open, bool* has_open, Trace_Sink* sink) {
  if (!*has_open) return "";
  *has_open = false;
  const bool wants_bytes = open->transfer.shown != Trace_Shown::kNone;
  if (wants_bytes && open->bytes_line == 0)
    return At_Line(open->line,
                   std::string("the ") +
                       (open->transfer.call == Trace_Call::kSend ? kSendWord : kRecvWord) +
                       " record shows bytes, but no bytes line follows it");
  std::string error = Check_Bytes(open->transfer);
  if (!error.empty()) return At_Line(open->bytes_line, error);
  sink->Transfer(*open);
  return "";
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

// Reads a trace line by line, with the record in hand until the next.
class Trace_Reader {
 public:
  explicit Trace_Reader(Trace_Sink* sink) : sink_(sink) {}

  // The line goes to the sink after the record it closes, as read.
  std::string Line(int number, std::string& line) {
    const bool carriage_return = !line.empty() && line.back() == '\r';
    if (carriage_return) line.pop_back();
    std::string error = Read_Line(number, line);
    if (carriage_return) line.push_back('\r');
    if (error.empty()) sink_->Line(number, line);
    return error;
  }

  // Closes the record in hand, if any.
  std::string Finish() { return Close_Record(&open_, &has_open_, sink_); }

 private:
  std::string Read_Line(int number, const std::string& line) {
    // Decoded fields and notes belong to the record in hand.
    if (line.empty() || line[0] == ' ' || line[0] == '#') return "";
    if (line == kTraceVersionLine) {
      ++sessions_;
      std::string error = Finish();
      if (error.empty()) sink_->Version(number);
      return error;
    }
    if (Starts_With(line, "nfcinit-trace "))
      return At_Line(number, "\"" + line + "\" is not a version this reader knows (" +
                                 kTraceVersionLine + ")");
    const std::string_view word = std::string_view(line).substr(0, line.find(' '));
    const bool bytes_line = word == kSentPrefix || word == kReceivedPrefix;
    const bool record =
        bytes_line || word == kSendWord || word == kRecvWord || word == "header" || word == "error";
    // Anything else is a host's own output around the trace.
    if (!record || (!bytes_line && line.size() == word.size())) return "";
    if (sessions_ == 0)
      return At_Line(number,
                     std::string("a record before the first \"") + kTraceVersionLine + "\" line");
    if (bytes_line) return Bytes_Line(number, word, std::string_view(line).substr(word.size()));
    std::string error = Finish();
    if (!error.empty()) return error;
    const std::string rest = line.substr(word.size() + 1);
    if (word == "header") {
      const std::size_t space = rest.find(' ');
      sink_->Header(rest.substr(0, space),
                    space == std::string::npos ? "" : rest.substr(space + 1));
      return "";
    }
    if (word == "error") {
      sink_->Error(rest);
      return "";
    }
    open_ = Traced_Transfer();
    open_.line = number;
    error = Parse_Field_Line(line, &open_.transfer);
    if (!error.empty()) return At_Line(number, error);
    has_open_ = true;
    return "";
  }

  std::string Bytes_Line(int number, std::string_view word, std::string_view hex) {
    const Trace_Call call = word == kSentPrefix ? Trace_Call::kSend : Trace_Call::kRecv;
    if (!has_open_ || open_.bytes_line != 0 || open_.transfer.call != call)
      return At_Line(number, std::string(word) + " line without its " +
                                 (call == Trace_Call::kSend ? kSendWord : kRecvWord) +
                                 " line just before it");
    Bytes bytes;
    if (Parse_Hex(hex, &bytes) != Hex_Error::kNone)
      return At_Line(number, "the bytes are not spaced hex pairs");
    open_.transfer.bytes = std::move(bytes);
    open_.bytes_line = number;
    return "";
  }

  Trace_Sink* sink_;
  int sessions_ = 0;
  Traced_Transfer open_;
  bool has_open_ = false;
};

// Keeps all of a trace.
class Collecting_Sink : public Trace_Sink {
 public:
  explicit Collecting_Sink(Parsed_Trace* trace) : trace_(trace) {}
  void Version(int /*line*/) override { ++trace_->sessions; }
  void Header(const std::string& key, const std::string& value) override {
    trace_->header.emplace_back(key, value);
  }
  void Error(const std::string& text) override { trace_->errors.push_back(text); }
  void Transfer(const Traced_Transfer& transfer) override { trace_->transfers.push_back(transfer); }

 private:
  Parsed_Trace* trace_;
};

}  // namespace

std::string Stream_Trace(std::istream& input, Trace_Sink* sink) {
  Trace_Reader reader(sink);
  int number = 0;
  for (std::string line; std::getline(input, line);) {
    std::string error = reader.Line(++number, line);
    if (!error.empty()) return error;
  }
  return reader.Finish();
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
