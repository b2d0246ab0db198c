// The tracing ANTINTERFACE.DLL as a host reaches it, under Wine (see
// tracer_host.h): unusable real libraries, transparency, threads.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "recording_antenna.h"
#include "trace_format.h"
#include "tracer_host.h"
#include "wine_ok.h"

namespace {

// Loads the case's tracer with its settings; real null leaves
// NFCINIT_REAL_ANTENNA unset.
Tracer_Under_Test Load_Tracer(const std::string& folder, const char* real) {
  // Both variables are set before the load, so the tracer sees this case's values however early it
  // reads them. A null real removes the variable, so a name set for the previous case does not
  // carry over.
  SetEnvironmentVariableA("NFCINIT_TRACE_FILE", (folder + "\\trace.txt").c_str());
  SetEnvironmentVariableA("NFCINIT_REAL_ANTENNA", real);
  const std::string path = folder + "\\ANTINTERFACE.dll";
  // Each char is widened on its own, so the path has to be plain ASCII.
  return Load_Tracer_At(std::wstring(path.begin(), path.end()));
}

// Reads the file while the tracer is still loaded, so its records must have reached the file by
// the time the transfers return. Binary mode hands the line ends to the parser as written, and a
// file that cannot be opened gives empty text.
bool Read_Trace(const std::string& folder, Parsed_Trace* trace, int line) {
  std::ifstream file(folder + "\\trace.txt", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return Parse_Trace_Text(text.str(), folder, trace, line);
}

// Binary mode keeps the size exact: in text mode the 0a of "not a DLL\r\n" would be written as 0d
// 0a.
void Write_File(const std::string& path, const void* bytes, std::size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// The headers of a 64-bit DLL, as far as anyone reads them before loading.
void Write_X64_Dll(const std::string& path) {
  // The bytes not set below stay zero.
  unsigned char image[128] = {'M', 'Z'};
  // Offset 3C of the DOS header holds the offset of the PE header, here 40, right after the 64
  // bytes of the DOS header.
  image[0x3C] = 0x40;
  // The machine field follows the four signature bytes, low byte first: 64 86 reads as 8664, which
  // is x64.
  const unsigned char pe[] = {'P', 'E', 0, 0, 0x64, 0x86};
  std::memcpy(image + 0x40, pe, sizeof pe);
  // The characteristics are 18 bytes into the file header, which starts after the 4-byte
  // signature, hence 22. The two bytes together read as 2022.
  image[0x40 + 22] = 0x22;  // executable, large addresses
  image[0x40 + 23] = 0x20;  // a DLL
  Write_File(path, image, sizeof image);
}

// One row of the table below. The line is that of the row itself, so a failed check points at the
// row and not at the shared code in Check_Unusable.
struct Unusable_Case {
  int line;
  const char* name;
  const char* real;  // NFCINIT_REAL_ANTENNA, relative to the case folder; null: unset
  void (*set_up)(const std::string& folder);
  const char* why;  // what the trace's one error line must say
};

// Rows with a null real go through the default name beside the tracer, the others through the
// variable. A null set_up means that the folder as Case_Folder leaves it is already the case:
// "itself" names the tracer copy that is there anyway.
const Unusable_Case kUnusable[] = {
    {__LINE__, "missing-beside", nullptr, nullptr, "ANTINTERFACE.orig.dll was not found"},
    {__LINE__, "missing-named", "nowhere.dll", nullptr,
     "nowhere.dll was not found (named by NFCINIT_REAL_ANTENNA)"},
    {__LINE__, "x64", nullptr,
     [](const std::string& folder) { Write_X64_Dll(folder + "\\ANTINTERFACE.orig.dll"); },
     "ANTINTERFACE.orig.dll is a 64-bit (x64) DLL"},
    {__LINE__, "text", nullptr,
     [](const std::string& folder) {
       Write_File(folder + "\\ANTINTERFACE.orig.dll", "not a DLL\r\n", 11);
     },
     "ANTINTERFACE.orig.dll is not a DLL at all"},
    {__LINE__, "program", nullptr,
     [](const std::string& folder) {
       // This test's own program has valid headers but lacks the DLL flag, so it must be found in
       // the current folder under this name.
       CopyFileA("tracer_test.exe", (folder + "\\ANTINTERFACE.orig.dll").c_str(), FALSE);
     },
     "ANTINTERFACE.orig.dll is a program, not a DLL"},
    {__LINE__, "without-exports", "other.dll",
     [](const std::string& folder) {
       CopyFileA("other.dll", (folder + "\\other.dll").c_str(), FALSE);
     },
     "other.dll does not export ?Ant_Send@@YGHHIPAEH@Z: it is not the antenna interface"},
    {__LINE__, "folder", "a-folder",
     [](const std::string& folder) { CreateDirectoryA((folder + "\\a-folder").c_str(), nullptr); },
     "a-folder is a folder, not a DLL (named by NFCINIT_REAL_ANTENNA)"},
    {__LINE__, "itself", "ANTINTERFACE.dll", nullptr, "ANTINTERFACE.dll is this tracer itself"},
    {__LINE__, "copy-of-itself", nullptr,
     [](const std::string& folder) {
       // The copy exports both antenna functions, so a look at its exports alone would not turn it
       // down.
       CopyFileA("tracer.dll", (folder + "\\ANTINTERFACE.orig.dll").c_str(), FALSE);
     },
     "ANTINTERFACE.orig.dll is a copy of this tracer"},
};

// Every transfer fails, nothing else is loaded, and the trace says why in
// one line, once.
void Check_Unusable(const Unusable_Case& test) {
  set_context(test.name);
  const std::string folder = Case_Folder(test.name);
  if (test.set_up != nullptr) test.set_up(folder);
  // The test gives the name relative to the folder, and the tracer gets the full path. The string
  // has to outlive the Load_Tracer call below, which is given a pointer into it.
  const std::string real = test.real != nullptr ? folder + "\\" + test.real : std::string();
  const Tracer_Under_Test tracer =
      Load_Tracer(folder, test.real != nullptr ? real.c_str() : nullptr);
  // The transfers below would call through a null pointer, so the case ends here if either name is
  // missing.
  if (!ok_at(__FILE__, test.line, tracer.send != nullptr && tracer.recv != nullptr,
             "%s: the tracer loads and exports both names", test.name))
    return;
  unsigned char frame[] = {0x03, 0x21, 0x07};
  // Marking the first byte is enough to notice a reply, since a reply starts with its length byte.
  // The other bytes are zero.
  unsigned char reply[255] = {0x5a};
  // The elements of a braced list are evaluated left to right, so the calls run as send, receive,
  // send. Repeating the send shows that a later transfer fails too and adds no second error line.
  const int results[] = {tracer.send(0, 3, frame, 500), tracer.recv(0, 255, reply, 500),
                         tracer.send(0, 3, frame, 500)};
  for (const int result : results)
    ok_at(__FILE__, test.line, result == -1, "%s: transfer gave %d, not -1", test.name, result);
  ok_at(__FILE__, test.line, reply[0] == 0x5a, "%s: the reply buffer was written", test.name);
  // GetModuleHandleA looks among the modules already loaded and loads nothing, so asking does not
  // change the answer.
  ok_at(__FILE__, test.line,
        GetModuleHandleA((folder + "\\ANTINTERFACE.orig.dll").c_str()) == nullptr,
        "%s: the unusable library was loaded", test.name);
  Parsed_Trace trace;
  if (!Read_Trace(folder, &trace, test.line)) return;
  ok_at(__FILE__, test.line, trace.errors.size() == 1, "%s: %u error lines, expected 1", test.name,
        static_cast<unsigned>(trace.errors.size()));
  // ok_at reports and carries on, so the list may still be empty here and errors[0] needs its own
  // guard.
  if (!trace.errors.empty())
    ok_at(__FILE__, test.line, trace.errors[0].find(test.why) != std::string::npos,
          "%s: the error line \"%s\" does not say \"%s\"", test.name, trace.errors[0].c_str(),
          test.why);
  // Failed transfers are traced too: two sends and one receive make three records beside the one
  // error line.
  ok_at(__FILE__, test.line, trace.transfers.size() == 3, "%s: %u transfers traced, expected 3",
        test.name, static_cast<unsigned>(trace.transfers.size()));
  for (const Traced_Transfer& traced : trace.transfers)
    ok_at(__FILE__, test.line, traced.transfer.result == -1, "%s: line %d traced result %d",
          test.name, traced.line, traced.transfer.result);
  FreeLibrary(tracer.module);
}

// The recording antenna as ANTINTERFACE.orig.dll of the case folder, the
// tracer's default real library, loaded by the tracer's first transfer.
Recording Find_Recording(const std::string& folder) {
  // The handle is the very module the tracer calls into, so scripts and counts apply to the
  // tracer's calls. It adds no reference and is good as long as the tracer keeps the library
  // loaded. Before the first transfer it is null, and so are the bound functions.
  return Bind_Recording(GetModuleHandleA((folder + "\\ANTINTERFACE.orig.dll").c_str()));
}

// One send and one receive, with what the real library is told to answer and what the receive's
// record must then show. The host gets the results back as scripted, except that a send_result of
// -2 comes back as 8 for the 8-byte frame.
struct Exchange_Case {
  int line;
  int send_result;  // -2: the length
  int recv_result;
  Bytes reply;  // what the real receive writes over the host's 5a bytes
  Trace_Shown shown;
  std::size_t shown_bytes;  // how many bytes of the host's buffer the record shows
};

// Less than the 255 bytes of the buffer, so that a length byte can ask for more than was offered:
// f0 is 240, and the record then stops at 200 bytes.
constexpr unsigned int kOffered = 200;  // each receive's maximum

// A result of 0 or more means the reply is in the buffer: the record shows
// what the host reads there, as far as the length byte says.
const Exchange_Case kExchanges[] = {
    {__LINE__, -2, 5, {0x05, 0x03, 0x00, 0xaa, 0xbb}, Trace_Shown::kLength, 5},
    {__LINE__, 2, 3, {0x03, 0x07, 0x11}, Trace_Shown::kLength, 3},  // a short send
    {__LINE__, -2, -1, {}, Trace_Shown::kNone, 0},                  // a failed receive
    {__LINE__, -2, -1, {0x03, 0x07, 0x00}, Trace_Shown::kNone, 0},  // fails, yet wrote
    {__LINE__, -2, 2, {0x02, 0x07}, Trace_Shown::kLength, 2},       // no status
    {__LINE__, -2, 5, {0x03, 0x07, 0x00, 0xee, 0xff}, Trace_Shown::kLength, 3},
    // Fewer written than the length byte says: the host reads on into 5a.
    {__LINE__, -2, 4, {0x09, 0x02, 0x00, 0x00, 0x04, 0xa1}, Trace_Shown::kLength, 9},
    {__LINE__, -2, 0, {0x05, 0x07, 0x00, 0xaa, 0xbb}, Trace_Shown::kLength, 5},  // 0 for success
    {__LINE__, -2, 0, {}, Trace_Shown::kLength, 0x5a},  // wrote nothing: 5a is the length byte
    {__LINE__, -2, 0, {0xf0, 0x07, 0x00}, Trace_Shown::kMaximum, kOffered},
    {__LINE__, -7, 3, {0x03, 0x07, 0x00}, Trace_Shown::kLength, 3},
};

// The host's buffer after the exchange's receive.
Bytes Buffer_After(const Exchange_Case& exchange) {
  // The reply overwrites the start and the 5a fill remains behind it: a reply of 02 07 gives 02 07
  // followed by 253 bytes of 5a. An empty reply gives 5a throughout, so its length byte reads as
  // 90.
  Bytes buffer = exchange.reply;
  buffer.resize(255, 0x5a);
  return buffer;
}

// The same arguments reach the real functions, once each; their results
// and the buffer they left come back unchanged; each record says so.
void Check_Transparent() {
  set_context("transparent");
  const std::string folder = Case_Folder("transparent");
  CopyFileA("recording.dll", (folder + "\\ANTINTERFACE.orig.dll").c_str(), FALSE);
  const Tracer_Under_Test tracer = Load_Tracer(folder, nullptr);
  if (!ok(tracer.send != nullptr, "the tracer loads")) return;
  unsigned char frame[] = {0x08, 0x21, 0x03, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
  // The first transfer loads the real library; its record is checked below.
  ok(tracer.send(-5, sizeof frame, frame, 500) == sizeof frame, "first send");
  const Recording recording = Find_Recording(folder);
  if (!ok(recording.script != nullptr && recording.calls != nullptr, "the recording loads")) return;
  int handle = 100;
  for (const Exchange_Case& exchange : kExchanges) {
    ++handle;
    recording.script(exchange.send_result, exchange.recv_result, exchange.reply.data(),
                     static_cast<unsigned int>(exchange.reply.size()), 0);
    const int expected_send =
        exchange.send_result == -2 ? static_cast<int>(sizeof frame) : exchange.send_result;
    ok_at(__FILE__, exchange.line, tracer.send(handle, sizeof frame, frame, 321) == expected_send,
          "send result");
    unsigned char buffer[255];
    std::memset(buffer, 0x5a, sizeof buffer);
    const int received = tracer.recv(handle, kOffered, buffer, 432);
    ok_at(__FILE__, exchange.line, received == exchange.recv_result, "recv gave %d, expected %d",
          received, exchange.recv_result);
    ok_at(__FILE__, exchange.line, Bytes(buffer, buffer + sizeof buffer) == Buffer_After(exchange),
          "the buffer holds exactly what the real receive left");
    Recorded_Call calls[64];
    const long count = recording.calls(calls, 64);
    const long seen = 1 + 2 * (handle - 100);
    if (!ok_at(__FILE__, exchange.line, count == seen, "%ld calls forwarded, expected %ld", count,
               seen))
      continue;
    const Recorded_Call& sent = calls[count - 2];
    const Recorded_Call& got = calls[count - 1];
    ok_at(__FILE__, exchange.line,
          sent.send && sent.handle == handle && sent.size == sizeof frame && sent.buffer == frame &&
              sent.wait == 321,
          "Ant_Send reached the real one unchanged");
    ok_at(__FILE__, exchange.line,
          !got.send && got.handle == handle && got.size == kOffered && got.buffer == buffer &&
              got.wait == 432,
          "Ant_Recv reached the real one unchanged");
  }
  Parsed_Trace trace;
  if (!Read_Trace(folder, &trace, __LINE__)) return;
  ok(trace.errors.empty(), "no error line");
  const std::size_t expected_records = 1 + 2 * std::size(kExchanges);
  if (!ok(trace.transfers.size() == expected_records, "%u records, expected %u",
          static_cast<unsigned>(trace.transfers.size()), static_cast<unsigned>(expected_records)))
    return;
  const Trace_Transfer& first = trace.transfers[0].transfer;
  ok(first.handle == -5 && first.result == 8 && first.bytes == Bytes(frame, frame + sizeof frame) &&
         first.shown == Trace_Shown::kFrame,
     "the first send's record");
  for (std::size_t i = 0; i < std::size(kExchanges); ++i) {
    const Exchange_Case& exchange = kExchanges[i];
    const Trace_Transfer& sent = trace.transfers[1 + 2 * i].transfer;
    const Trace_Transfer& got = trace.transfers[2 + 2 * i].transfer;
    ok_at(__FILE__, exchange.line,
          sent.call == Trace_Call::kSend && sent.size == sizeof frame && sent.wait == 321 &&
              sent.handle == 101 + static_cast<int>(i) &&
              sent.bytes == Bytes(frame, frame + sizeof frame),
          "the send's record");
    const Bytes buffer = Buffer_After(exchange);
    ok_at(__FILE__, exchange.line,
          got.call == Trace_Call::kRecv && got.size == kOffered && got.wait == 432 &&
              got.result == exchange.recv_result && got.shown == exchange.shown &&
              got.bytes == Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(
                                                                      exchange.shown_bytes)),
          "the receive's record");
    ok_at(__FILE__, exchange.line, got.micros >= sent.micros, "time runs forward");
    ok_at(__FILE__, exchange.line, i > 0 || trace.transfers[0].transfer.micros == 0,
          "the first transfer is at time 0");
  }
  ok(trace.header.size() == 6, "six header lines");
  for (const auto& [key, value] : trace.header) {
    if (key == "code-page") ok(value == std::to_string(GetACP()), "code-page is %s", value.c_str());
    if (key == "real") ok(value == folder + "\\ANTINTERFACE.orig.dll", "real is %s", value.c_str());
    if (key == "pid")
      ok(value == std::to_string(GetCurrentProcessId()), "pid is %s", value.c_str());
    if (key == "host")
      ok(value.find("tracer_test.exe") != std::string::npos, "host %s", value.c_str());
  }
}

// Arguments the real functions must get exactly as the host gave them,
// however odd: sends longer than the 256 bytes a record shows, null
// buffers, lengths no buffer holds, waits of 0 and -1 (no wait, and
// forever for some modules) and extreme ones.
struct Arguments_Case {
  // The row's place in the table, for the failure message.
  int line;
  unsigned int length;  // of the send
  bool null_frame;      // its buffer is null
  int send_wait;
  unsigned int maximum;  // of the receive
  bool null_reply;       // its buffer is null
  int recv_wait;
  // The length or 256, whichever is less, and 0 for a null buffer whatever its length.
  std::size_t shown;  // bytes the send's record shows
};

// Lengths of 256 and 257 sit on either side of the limit of what is shown. The smallest int is
// spelled -2147483647 - 1 because 2147483648 does not fit an int. The length of 4294967295 is
// paired with a null frame, as no real buffer could back it.
const Arguments_Case kArguments[] = {
    {__LINE__, 300, false, 0, 255, false, -1, 256},
    {__LINE__, 257, false, -1, 300, false, 0, 256},
    {__LINE__, 4096, false, 2147483647, 0, false, -2147483647 - 1, 256},
    {__LINE__, 256, false, 500, 1, false, 500, 256},
    {__LINE__, 8, true, 0, 255, true, -1, 0},
    {__LINE__, 0, true, -1, 0, true, 0, 0},
    {__LINE__, 0, false, 0, 4294967295u, false, 0, 0},
    {__LINE__, 4294967295u, true, -500, 4294967295u, true, -1, 0},
};

// Makes one send and one receive per row under a fixed script, then goes over the rows twice:
// during the calls against what the recording received, and afterwards against the trace.
void Check_Arguments_Forwarded() {
  set_context("arguments");
  const std::string folder = Case_Folder("arguments");
  CopyFileA("recording.dll", (folder + "\\ANTINTERFACE.orig.dll").c_str(), FALSE);
  const Tracer_Under_Test tracer = Load_Tracer(folder, nullptr);
  if (!ok(tracer.send != nullptr, "the tracer loads")) return;
  // As long as the longest send that has a buffer, so the bytes a row promises are really there.
  static unsigned char frame[4096];
  // Since 7 is odd, i * 7 takes 256 different values before it repeats, so a record that starts at
  // the wrong byte does not match.
  for (std::size_t i = 0; i < sizeof frame; ++i) frame[i] = static_cast<unsigned char>(i * 7);
  // The first byte says 255, yet rows expect 256 bytes shown: a send's record goes by the length
  // argument, not by this byte.
  frame[0] = 0xff;
  ok(tracer.send(0, 3, frame, 500) == 3, "first send");  // loads the real library
  const Recording recording = Find_Recording(folder);
  if (!ok(recording.script != nullptr && recording.calls != nullptr, "the recording loads")) return;
  const unsigned char reply[] = {0x03, 0x07, 0x00};
  // One script serves all rows. The 7 equals none of the lengths in the table, so a tracer
  // answering with the length instead of the real result is caught.
  recording.script(7, 3, reply, sizeof reply, 0);
  // A row may offer more than these 300 bytes; the scripted reply has three.
  static unsigned char buffer[300];
  int handle = 200;
  for (const Arguments_Case& row : kArguments) {
    ++handle;
    unsigned char* const sent_buffer = row.null_frame ? nullptr : frame;
    unsigned char* const reply_buffer = row.null_reply ? nullptr : buffer;
    ok_at(__FILE__, row.line, tracer.send(handle, row.length, sent_buffer, row.send_wait) == 7,
          "the send's result came back changed");
    ok_at(__FILE__, row.line, tracer.recv(handle, row.maximum, reply_buffer, row.recv_wait) == 3,
          "the receive's result came back changed");
    Recorded_Call calls[64];
    const long count = recording.calls(calls, 64);
    // Counts add up over the rows, so a call lost or doubled in one row also fails the rows after
    // it. Skipping the row keeps the indexes below within the entries filled in.
    if (!ok_at(__FILE__, row.line, count == 1 + 2 * (handle - 200), "%ld calls forwarded", count))
      continue;
    const Recorded_Call& sent = calls[count - 2];
    const Recorded_Call& got = calls[count - 1];
    ok_at(__FILE__, row.line,
          sent.send && sent.handle == handle && sent.size == row.length &&
              sent.buffer == sent_buffer && sent.wait == row.send_wait,
          "Ant_Send reached the real one as length %u, buffer %p, wait %d", sent.size,
          static_cast<void*>(sent.buffer), sent.wait);
    ok_at(__FILE__, row.line,
          !got.send && got.handle == handle && got.size == row.maximum &&
              got.buffer == reply_buffer && got.wait == row.recv_wait,
          "Ant_Recv reached the real one as maximum %u, buffer %p, wait %d", got.size,
          static_cast<void*>(got.buffer), got.wait);
  }
  Parsed_Trace trace;
  if (!Read_Trace(folder, &trace, __LINE__)) return;
  const std::size_t expected_records = 1 + 2 * std::size(kArguments);
  if (!ok(trace.transfers.size() == expected_records, "%u records, expected %u",
          static_cast<unsigned>(trace.transfers.size()), static_cast<unsigned>(expected_records)))
    return;
  for (std::size_t i = 0; i < std::size(kArguments); ++i) {
    const Arguments_Case& row = kArguments[i];
    const Trace_Transfer& sent = trace.transfers[1 + 2 * i].transfer;
    const Trace_Transfer& got = trace.transfers[2 + 2 * i].transfer;
    // For a null frame the expected range is empty, so the record must keep the length, wait and
    // result while showing no bytes.
    ok_at(__FILE__, row.line,
          sent.size == row.length && sent.wait == row.send_wait && sent.result == 7 &&
              sent.bytes == Bytes(frame, frame + row.shown),
          "the send's record: length %u, wait %d, %u bytes shown", sent.size, sent.wait,
          static_cast<unsigned>(sent.bytes.size()));
    ok_at(__FILE__, row.line,
          got.size == row.maximum && got.wait == row.recv_wait && got.result == 3,
          "the receive's record: maximum %u, wait %d, result %d", got.size, got.wait, got.result);
  }
}

// Each round is a send and a receive, so a thread makes 80 calls and the two together 160, besides
// the one that loads the library.
constexpr int kCallsPerThread = 40;

// What one thread works with. Handle and frame differ between the threads, so a call or record can
// be traced back to its thread. It has to outlive the thread, which gets a pointer to it.
struct Thread_Work {
  Ant_Function send;
  Ant_Function recv;
  int handle;
  unsigned char frame[4];
};

// Results are not checked here but later on the main thread, from the recorded calls and the
// trace.
DWORD WINAPI Exchange_Many(LPVOID parameter) {
  Thread_Work* work = static_cast<Thread_Work*>(parameter);
  for (int i = 0; i < kCallsPerThread; ++i) {
    unsigned char reply[255];
    work->send(work->handle, sizeof work->frame, work->frame, 500);
    work->recv(work->handle, 255, reply, 500);
  }
  return 0;
}

// Two host threads at once: the real calls overlap (nothing serialises
// them), each is forwarded once, and every record is whole.
void Check_Threads() {
  set_context("threads");
  const std::string folder = Case_Folder("threads");
  CopyFileA("recording.dll", (folder + "\\ANTINTERFACE.orig.dll").c_str(), FALSE);
  const Tracer_Under_Test tracer = Load_Tracer(folder, nullptr);
  if (!ok(tracer.send != nullptr, "the tracer loads")) return;
  unsigned char frame[] = {0x03, 0x21, 0x07};
  // Done before the threads start, so that the recording is loaded and can be scripted before
  // their first call.
  tracer.send(0, sizeof frame, frame, 500);  // loads the real library
  const Recording recording = Find_Recording(folder);
  if (!ok(recording.script != nullptr, "the recording loads")) return;
  const unsigned char reply[] = {0x04, 0x07, 0x00, 0x99};
  // The -2 makes a send return its length, which is 4, and the receive returns 4 as well, so one
  // expected result serves both kinds of record below.
  recording.script(-2, sizeof reply, reply, sizeof reply, 2);
  Thread_Work work[2] = {{tracer.send, tracer.recv, 1, {0x04, 0x21, 0x03, 0x01}},
                         {tracer.send, tracer.recv, 2, {0x04, 0x21, 0x04, 0x02}}};
  HANDLE threads[2];
  for (int i = 0; i < 2; ++i)
    threads[i] = CreateThread(nullptr, 0, &Exchange_Many, &work[i], 0, nullptr);
  // The threads use work, which lives in this function, and the counts below are final once both
  // have ended.
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  DWORD ids[2];
  for (int i = 0; i < 2; ++i) {
    // The id is asked for before the handle is closed, as GetThreadId needs the handle.
    ids[i] = GetThreadId(threads[i]);
    CloseHandle(threads[i]);
  }

  // Room for exactly the calls expected: 1 + 4 * 40 = 161.
  static Recorded_Call calls[1 + 4 * kCallsPerThread];
  const long count = recording.calls(calls, std::size(calls));
  ok(count == 1 + 4 * kCallsPerThread, "%ld calls forwarded, expected %d", count,
     1 + 4 * kCallsPerThread);
  int per_thread[2] = {};
  // Entry 0 is the loading send from the main thread. The second bound keeps the loop inside the
  // array if more calls were counted than it holds.
  for (long i = 1; i < count && i < static_cast<long>(std::size(calls)); ++i)
    for (int t = 0; t < 2; ++t)
      if (calls[i].thread == ids[t] && calls[i].handle == work[t].handle) ++per_thread[t];
  ok(per_thread[0] == 2 * kCallsPerThread && per_thread[1] == 2 * kCallsPerThread,
     "each thread's calls forwarded once with its own handle: %d and %d", per_thread[0],
     per_thread[1]);
  // Two calls must have been inside the real library at the same moment, which a lock held by the
  // tracer across the real call would prevent.
  ok(recording.most_inside() >= 2, "the real calls never overlapped: the tracer serialised them");

  Parsed_Trace trace;
  if (!Read_Trace(folder, &trace, __LINE__)) return;
  ok(trace.transfers.size() == 1 + 4 * kCallsPerThread, "%u records",
     static_cast<unsigned>(trace.transfers.size()));
  // Counts the records that match in thread, handle, bytes and result. A record mixed with one
  // from the other thread fails at least one of these and leaves the count below 80.
  int whole[2] = {};
  for (std::size_t i = 1; i < trace.transfers.size(); ++i) {
    const Trace_Transfer& record = trace.transfers[i].transfer;
    for (int t = 0; t < 2; ++t) {
      if (record.thread != ids[t] || record.handle != work[t].handle) continue;
      // The reply's length byte is 4, its full size, so a receive's record shows the reply and
      // nothing of the uninitialised rest of the buffer.
      const Bytes expected = record.call == Trace_Call::kSend
                                 ? Bytes(work[t].frame, work[t].frame + 4)
                                 : Bytes(reply, reply + sizeof reply);
      if (record.bytes == expected && record.result == 4) ++whole[t];
    }
  }
  ok(whole[0] == 2 * kCallsPerThread && whole[1] == 2 * kCallsPerThread,
     "whole records of each thread: %d and %d", whole[0], whole[1]);
}

}  // namespace

// A failed check does not stop the run: the later checks still go ahead, each in its own folder,
// and the value of finish_checks becomes the exit code.
int main() {
  for (const Unusable_Case& test : kUnusable) Check_Unusable(test);
  Check_Transparent();
  Check_Arguments_Forwarded();
  Check_Threads();
  return finish_checks();
}
