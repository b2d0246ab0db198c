// The trace of transfers (docs/trace-format.md), written by the simulated
// module for `nfcinit --trace` and by the tracing ANTINTERFACE.DLL, and
// read back by the replays.  A record is a field line, the bytes line
// (">>> 08 21 03 ..." or "<<< 03 00 00") and the decoded fields, indented:
//
//   nfcinit-trace 1
//   send t=0 thread=4 handle=0 length=3 wait=500 result=3 shown=frame
//   >>> 03 21 07
//       DSL_REQ: length 3, group 21, code 07
//   recv t=12 thread=4 handle=0 maximum=255 wait=500 result=3 shown=length
//   <<< 03 07 00
//       reply to DSL_REQ: length 3, status 00 (0): success
#ifndef NFCINIT_PROTOCOL_TRACE_FORMAT_H
#define NFCINIT_PROTOCOL_TRACE_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hex.h"

// The first line of every trace; a reader refuses any other version.
constexpr char kTraceVersionLine[] = "nfcinit-trace 1";

enum class Trace_Call { kSend, kRecv };

// Which part of the buffer the bytes line shows.
enum class Trace_Shown {
  kFrame,    // send: the whole frame offered (length bytes)
  kStart,    // send: the first kMaxTracedBytes of a longer "frame"
  kLength,   // recv: as many bytes as the reply's length byte says
  kResult,   // recv, read only: earlier writers showed no more than the
             // result, when it was below the length byte
  kMaximum,  // recv: the length byte was above the maximum offered: that many
  kNone,     // no bytes: a null buffer, no maximum, or a receive that failed
};

// "frame", "start", ... as shown= writes them; false for a name that is none.
const char* Trace_Shown_Name(Trace_Shown shown);
bool Trace_Shown_Of(std::string_view name, Trace_Shown* shown);

// No frame is longer than its length byte can say; a longer offer shows
// one byte more, enough to show the length byte is wrong.
enum : std::size_t { kMaxTracedBytes = 256 };

// Each field as wide as what it records, on every system (long is 32 bits
// on Windows): a value outside its field's range is refused, never cut.
struct Trace_Transfer {
  Trace_Call call = Trace_Call::kSend;
  std::int64_t micros = 0;   // since the first transfer, 0 to kMaxTraceMicros
  std::uint32_t thread = 0;  // the caller's thread id
  std::int32_t handle = 0;
  std::uint32_t size = 0;  // length (send) or maximum (recv)
  std::int32_t wait = 0;
  std::int32_t result = 0;
  Trace_Shown shown = Trace_Shown::kNone;
  Bytes bytes;  // what the bytes line shows
};

// The largest t= a reader takes: over 31 years of microseconds.
constexpr std::int64_t kMaxTraceMicros = 999999999999999;

// The bytes a record shows of a send's buffer, and which they are.
void Show_Sent(unsigned int length, const unsigned char* buffer, Trace_Transfer* transfer);

// The bytes a record shows of a receive's buffer after the call: what the
// host reads there, the reply as far as its length byte says (at least the
// length byte itself, at most the maximum).  A result of 0 or more means
// the reply is in the buffer, whatever the count, so the count bounds
// nothing; a negative result shows none.
void Show_Received(unsigned int maximum, const unsigned char* buffer, int result,
                   Trace_Transfer* transfer);

enum class Reply_Meanings {
  kSimulated,  // the simulated module answers: name its status codes
  kUnknown,    // some other module: bytes and fields only
};

// The lines of one record, without newlines: field line, bytes line (when
// there are bytes), decoded fields indented by four spaces, then notes
// (indented alike).
std::vector<std::string> Trace_Record_Lines(const Trace_Transfer& transfer, Reply_Meanings meanings,
                                            const std::vector<std::string>& notes = {});

// "header KEY VALUE": the value runs to the end of the line.
std::string Trace_Header_Line(const std::string& key, const std::string& value);

// "error TEXT": what kept the writer from working, in one line.
std::string Trace_Error_Line(const std::string& text);

// A transfer read back, with where it stands in the trace.
struct Traced_Transfer {
  Trace_Transfer transfer;
  std::int64_t line = 0;        // of its field line, from 1
  std::int64_t bytes_line = 0;  // of its bytes line; 0 when it has none
};

struct Parsed_Trace {
  std::int64_t sessions = 0;             // version lines: an appended file holds several
  std::int64_t second_session_line = 0;  // of the second version line; 0 with one session
  std::vector<std::pair<std::string, std::string>> header;
  std::vector<std::string> errors;
  std::vector<Traced_Transfer> transfers;
};

// What a reader finds, handed on as it reads, so that a trace of any size
// is read holding one record at a time.  Every line comes to Line, in
// order, as read but for its LF (a CR before it is kept, so that a writer
// may give each line its own ending back); the parts of records come as
// they close:
//   nfcinit-trace 1            Version, Line
//   header pid 32              Header, Line
//   send t=0 ... shown=frame   Line
//   >>> 03 21 07               Line
//       DSL_REQ: ...           Line
//   recv t=9 ... shown=length  Transfer (the send), Line
// The last record's Transfer comes at the end of the input.  Between one
// Transfer and the next come the lines of one record and those after it
// (decoded fields, notes, a host's own output).
class Trace_Sink {
 public:
  virtual ~Trace_Sink() = default;
  virtual void Version(std::int64_t /*line*/) {}
  virtual void Header(const std::string& /*key*/, const std::string& /*value*/) {}
  virtual void Error(const std::string& /*text*/) {}
  virtual void Transfer(const Traced_Transfer& /*transfer*/) {}
  virtual void Line(std::int64_t /*number*/, const std::string& /*line*/) {}
};

// Reads a trace into sink.  Decoded lines (indented), comments (#), blank
// lines and lines of no record (a host's own output around the trace) are
// no part of a record; a line that starts as a record line must be exactly
// as a writer writes it, and a record must be one a writer can write
// (docs/trace-format.md); the sink gets nothing after the first that is
// not.  Returns "" or "line N: what is wrong": a malformed record, a line
// longer than kMaxLineBytes (text_lines.h), a stream that failed.
std::string Stream_Trace(std::istream& input, Trace_Sink* sink);

// Stream_Trace for lines that come one at a time, such as those of a trace
// that another process is still writing.  Each line goes to Line as
// Stream_Trace reads it (without its LF, numbered from 1), and Finish ends
// the input; after an error the sink gets nothing more.  A record goes to
// the sink when the next record line comes, so that the lines after it
// reach the sink first; Hand_On_Whole hands on a whole record in hand at
// once, for a reader that has waited long enough for the rest.
class Trace_Line_Reader {
 public:
  explicit Trace_Line_Reader(Trace_Sink* sink);
  ~Trace_Line_Reader();
  Trace_Line_Reader(const Trace_Line_Reader&) = delete;
  Trace_Line_Reader& operator=(const Trace_Line_Reader&) = delete;

  // "" or "line N: what is wrong", as Stream_Trace says it.
  std::string Line(std::int64_t number, std::string& line);
  void Hand_On_Whole();
  // "" or what is wrong: a record still waiting for its bytes line.
  std::string Finish();

 private:
  struct Reader;
  std::unique_ptr<Reader> reader_;
};

// Stream_Trace into one Parsed_Trace, for traces that fit in memory.
std::string Parse_Trace(std::istream& input, Parsed_Trace* trace);

// Where two byte sequences first differ: -1 when they are equal.
long First_Difference(const Bytes& expected, const Bytes& actual);

// "byte 5: expected 6c, got 6d" (or "got nothing" past the end of actual,
// "expected nothing" past the end of expected); "" when equal.
std::string Describe_Difference(const Bytes& expected, const Bytes& actual);

#endif
