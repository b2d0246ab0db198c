// The trace reader and both replays against any text (docs/trace-format.md).
// Aborts on the first broken promise (AddressSanitizer and UBSan watch the
// memory itself):
//   - what the reader takes, written back by the writer and read again,
//     gives the same header, errors and records;
//   - nothing the format forbids is taken: each line the reader took as a
//     record line (by how it starts, as the format's table says) is byte
//     for byte the writer's line for what it read, a record's bytes line
//     is the line after its field line, and each record is one that
//     Show_Sent or Show_Received writes for some buffer (shown=result: one
//     that earlier writers wrote);
//   - replay= takes the same file; offered the recorded calls in order, it
//     gives each its recorded result, writes the recorded reply as far as
//     the maximum offered and nothing past it, and fails a call past the
//     end;
//   - run --from-trace sends the recording to its own replay, and reads it
//     as the reader does.
// The seeds are the recorded sessions (tests/cli/session.trace and the
// tracer's), written out by scripts/fuzz.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "antinterface.h"
#include "host.h"
#include "simulator.h"
#include "subcommands.h"
#include "trace_format.h"

namespace {

void Check(bool promise, const char* what) {
  if (promise) return;
  std::fprintf(stderr, "trace fuzz: broken promise: %s\n", what);
  std::abort();
}

bool Same(const Trace_Transfer& a, const Trace_Transfer& b) {
  return a.call == b.call && a.micros == b.micros && a.thread == b.thread && a.handle == b.handle &&
         a.size == b.size && a.wait == b.wait && a.result == b.result && a.shown == b.shown &&
         a.bytes == b.bytes;
}

bool Same_Records(const Parsed_Trace& a, const Parsed_Trace& b) {
  if (a.header != b.header || a.errors != b.errors || a.transfers.size() != b.transfers.size())
    return false;
  for (std::size_t i = 0; i < a.transfers.size(); ++i)
    if (!Same(a.transfers[i].transfer, b.transfers[i].transfer)) return false;
  return true;
}

// The lines of text, each without its LF and one CR before it.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream input(text);
  for (std::string line; std::getline(input, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Starts_With(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The record lines of the trace, as the writer writes what was read: its
// version line, header, errors, then each record's field and bytes lines.
// In CR LF, as the tracer ends lines: a value that ends in a CR of its own
// keeps it.
std::string Written_Back(const Parsed_Trace& trace) {
  std::string text = std::string(kTraceVersionLine) + "\r\n";
  for (const auto& [key, value] : trace.header) text += Trace_Header_Line(key, value) + "\r\n";
  for (const std::string& error : trace.errors) text += Trace_Error_Line(error) + "\r\n";
  for (const Traced_Transfer& traced : trace.transfers)
    for (const std::string& line : Trace_Record_Lines(traced.transfer, Reply_Meanings::kUnknown))
      text += line + "\r\n";
  return text;
}

// Each line of the input that starts as a record line is the writer's.
void Check_Lines_Are_Written_Ones(const std::string& text, const Parsed_Trace& trace) {
  const std::vector<std::string> lines = Lines(text);
  std::size_t header = 0;
  std::size_t error = 0;
  std::vector<std::string> records;  // field and bytes lines, in order
  for (const std::string& line : lines) {
    if (Starts_With(line, "header ")) {
      Check(header < trace.header.size(), "a header line read as none");
      Check(line == Trace_Header_Line(trace.header[header].first, trace.header[header].second),
            "a header line taken that the writer writes otherwise");
      ++header;
    } else if (Starts_With(line, "error ")) {
      Check(error < trace.errors.size() && line == Trace_Error_Line(trace.errors[error++]),
            "an error line taken that the writer writes otherwise");
    } else if (Starts_With(line, "send ") || Starts_With(line, "recv ") ||
               Starts_With(line, ">>>") || Starts_With(line, "<<<")) {
      records.push_back(line);
    }
  }
  Check(header == trace.header.size() && error == trace.errors.size(),
        "header or error lines counted otherwise");
  std::vector<std::string> written;
  for (const Traced_Transfer& traced : trace.transfers) {
    const std::vector<std::string> record =
        Trace_Record_Lines(traced.transfer, Reply_Meanings::kUnknown);
    written.push_back(record[0]);
    const bool shows_bytes = traced.transfer.shown != Trace_Shown::kNone;
    if (shows_bytes) written.push_back(record[1]);
    Check(traced.line >= 1 && static_cast<std::size_t>(traced.line) <= lines.size() &&
              lines[static_cast<std::size_t>(traced.line - 1)] == record[0],
          "a record's line number is not that of its field line");
    Check(traced.bytes_line == (shows_bytes ? traced.line + 1 : 0),
          "a bytes line taken that does not follow its field line");
  }
  Check(records == written, "a record line taken that the writer writes otherwise");
}

// What earlier writers showed of a receive (before replies were shown by
// their length byte whatever the count).
void Earlier_Show_Received(unsigned int maximum, const unsigned char* buffer, int result,
                           Trace_Transfer* transfer) {
  transfer->bytes.clear();
  transfer->shown = Trace_Shown::kNone;
  if (buffer == nullptr || result <= 0 || maximum == 0) return;
  std::size_t count = std::max<std::size_t>(buffer[0], 1);
  transfer->shown = Trace_Shown::kLength;
  if (static_cast<std::size_t>(result) < count) {
    count = static_cast<std::size_t>(result);
    transfer->shown = Trace_Shown::kResult;
  }
  if (maximum < count) {
    count = maximum;
    transfer->shown = Trace_Shown::kMaximum;
  }
  transfer->bytes.assign(buffer, buffer + count);
}

// Each record is what a writer writes for some buffer: the bytes it shows,
// anything after them, or no buffer at all.
void Check_Records_Are_Written_Ones(const Parsed_Trace& trace) {
  for (const Traced_Transfer& traced : trace.transfers) {
    const Trace_Transfer& read = traced.transfer;
    Bytes buffer = read.bytes;
    buffer.resize(std::max<std::size_t>(buffer.size(), kMaxTracedBytes), 0);
    const bool no_buffer = read.shown == Trace_Shown::kNone;
    Trace_Transfer shown;
    if (read.call == Trace_Call::kSend) {
      Show_Sent(read.size, no_buffer ? nullptr : buffer.data(), &shown);
    } else if (read.shown == Trace_Shown::kResult) {
      Earlier_Show_Received(read.size, buffer.data(), read.result, &shown);
    } else {
      Show_Received(read.size, no_buffer ? nullptr : buffer.data(), read.result, &shown);
    }
    Check(shown.shown == read.shown && shown.bytes == read.bytes,
          "a record taken that no writer writes");
  }
}

// replay= of the file, offered each recorded call in turn.
void Check_Replay(const std::string& path, const Parsed_Trace& trace) {
  Check(Sim_Configure("replay=" + path).empty(), "replay= refuses what the reader takes");
  for (std::size_t i = 0; i < trace.transfers.size(); ++i) {
    const Trace_Transfer& recorded = trace.transfers[i].transfer;
    if (recorded.call == Trace_Call::kSend) {
      // A buffer as long as what the record shows: the module looks at no
      // more of an offer than a record shows (kMaxTracedBytes).
      Bytes frame = recorded.bytes;
      frame.push_back(0);
      unsigned char* buffer = recorded.shown == Trace_Shown::kNone ? nullptr : frame.data();
      Check(Ant_Send(recorded.handle, recorded.size, buffer, recorded.wait) == recorded.result,
            "replay= gives a send another result than the recorded one");
      continue;
    }
    // Every other receive is offered less room than the recording had.
    const std::size_t reply = recorded.bytes.size();
    const unsigned int maximum =
        i % 2 == 0 ? recorded.size : std::min<unsigned int>(recorded.size, reply / 2);
    constexpr unsigned char kUntouched = 0xEE;
    // Room for what the trace of the call reads too: up to the maximum, or
    // as far as a length byte can say.
    Bytes buffer(std::max<std::size_t>(reply, std::min<std::size_t>(maximum, 256)) + 16,
                 kUntouched);
    Check(Ant_Recv(recorded.handle, maximum, buffer.data(), recorded.wait) == recorded.result,
          "replay= gives a receive another result than the recorded one");
    const std::size_t written = std::min<std::size_t>(reply, maximum);
    Check(std::equal(recorded.bytes.begin(),
                     recorded.bytes.begin() + static_cast<std::ptrdiff_t>(written), buffer.begin()),
          "replay= writes another reply than the recorded one");
    Check(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(written), buffer.end(),
                      [](unsigned char byte) { return byte == kUntouched; }),
          "replay= writes past the maximum offered, or past the recorded reply");
  }
  unsigned char frame[3] = {0x03, 0x21, 0x07};
  Check(Ant_Send(0, 3, frame, 500) == -1, "replay= answers a send past the end of the recording");
}

// Takes what is written to it, and drops it.
class Discarding : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

// run --from-trace of the file against the module replaying it.
void Check_From_Trace(const std::string& path) {
  Check(Sim_Configure("replay=" + path).empty(), "replay= refuses what the reader takes");
  static Discarding discarded;
  std::streambuf* const out = std::cout.rdbuf(&discarded);
  std::streambuf* const err = std::cerr.rdbuf(&discarded);
  bool read = true;
  try {
    Host host{Host_Options()};
    (void)Run_From_Trace(host, {"run", "--from-trace", path});
  } catch (const Usage_Error&) {
    read = false;
  }
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
  Check(read, "run --from-trace refuses what the reader takes");
  Sim_Set_Trace(nullptr, nullptr);
}

std::string Trace_Path() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
         "/nfcinit_trace_fuzz." + std::to_string(getpid()) + ".trace";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  // The replays are configured here, never by the environment.
  unsetenv("NFCINIT_SIM");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream input(text);
  Parsed_Trace trace;
  if (!Parse_Trace(input, &trace).empty()) return 0;

  std::istringstream written(Written_Back(trace));
  Parsed_Trace again;
  Check(Parse_Trace(written, &again).empty(), "the reader refuses what the writer writes");
  Check(Same_Records(trace, again), "written back and read again, the records differ");
  Check_Lines_Are_Written_Ones(text, trace);
  Check_Records_Are_Written_Ones(trace);

  if (trace.sessions != 1) return 0;
  static const std::string path = Trace_Path();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  Check_Replay(path, trace);
  Check_From_Trace(path);
  return 0;
}
