// The tracer in a hostile environment, under Wine (see tracer_host.h):
// paths longer than MAX_PATH for the trace, the real library and the
// tracer itself; trace files it cannot write, each with the code of the
// call that failed and one line on the host's console; a real library of
// 300 MB; eight host threads through it in front of the simulated module.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "trace_format.h"
#include "tracer_host.h"
#include "wine_ok.h"

namespace {

// The build's folders are ASCII, and so is every name below.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
std::string Narrow(const std::wstring& ascii) {
  std::string narrow;
  for (const wchar_t c : ascii) narrow += static_cast<char>(c);
  return narrow;
}

std::wstring Long_Form(const std::wstring& full) { return L"\\\\?\\" + full; }

// Three folders of 100 characters each below folder: every path in it is
// longer than MAX_PATH.
std::wstring Long_Folder(const std::string& folder) {
  std::wstring path = Wide(folder);
  for (const wchar_t letter : {L'a', L'b', L'c'}) {
    path += L"\\" + std::wstring(100, letter);
    CreateDirectoryW(Long_Form(path).c_str(), nullptr);
  }
  return path;
}

bool Copy(const std::wstring& from, const std::wstring& to) {
  return CopyFileW(Long_Form(from).c_str(), Long_Form(to).c_str(), FALSE) != 0;
}

std::wstring Bin_File(const char* name) { return Wide(Full_Path(name)); }

std::string Read_File(const std::wstring& path) {
  // The tracer keeps its trace open for writing.
  HANDLE file = CreateFileW(Long_Form(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char block[4096];
  DWORD read = 0;
  while (ReadFile(file, block, sizeof block, &read, nullptr) != 0 && read > 0)
    text.append(block, read);
  CloseHandle(file);
  return text;
}

void Set_Variable(const char* name, const std::wstring& value) {
  SetEnvironmentVariableW(Wide(name).c_str(), value.empty() ? nullptr : value.c_str());
}

// Where the long paths lie in a case.
struct Long_Path_Case {
  int line;
  const char* name;
  bool long_trace;   // NFCINIT_TRACE_FILE is in the long folder
  bool long_real;    // NFCINIT_REAL_ANTENNA names a library there
  bool long_tracer;  // the tracer is loaded from there, ANTINTERFACE.orig.dll beside it
};

const Long_Path_Case kLongPaths[] = {
    {__LINE__, "long-trace", true, false, false},
    {__LINE__, "long-real", false, true, false},
    {__LINE__, "long-tracer", false, false, true},
    {__LINE__, "all-long", true, true, true},
};

// Each long path is used, none is cut or replaced: the transfer reaches
// the real library, and the trace is where it was asked to be, naming it.
void Check_Long_Path(const Long_Path_Case& test) {
  set_context(test.name);
  const std::string folder = Case_Folder(test.name);
  const std::wstring long_folder = Long_Folder(folder);
  const std::wstring tracer_folder = test.long_tracer ? long_folder : Wide(folder);
  const std::wstring tracer_path = tracer_folder + L"\\ANTINTERFACE.dll";
  const std::wstring real = test.long_real
                                ? long_folder + L"\\recording-" + Wide(test.name) + L".dll"
                                : tracer_folder + L"\\ANTINTERFACE.orig.dll";
  const std::wstring trace = (test.long_trace ? long_folder : Wide(folder)) + L"\\trace.txt";
  DeleteFileW(Long_Form(trace).c_str());
  ok_at(__FILE__, test.line, Copy(Bin_File("recording.dll"), real), "copy of recording.dll");
  if (test.long_tracer)
    ok_at(__FILE__, test.line, Copy(Bin_File("tracer.dll"), tracer_path), "copy of tracer.dll");
  Set_Variable("NFCINIT_TRACE_FILE", trace);
  Set_Variable("NFCINIT_REAL_ANTENNA", test.long_real ? real : std::wstring());
  const Tracer_Under_Test tracer = Load_Tracer_At(Long_Form(tracer_path));
  if (!ok_at(__FILE__, test.line, tracer.send != nullptr, "%s: the tracer loads", test.name))
    return;
  unsigned char frame[] = {0x03, 0x21, 0x07};
  // The recording takes the whole frame; without it the send fails.
  ok_at(__FILE__, test.line, tracer.send(1, sizeof frame, frame, 500) == 3,
        "%s: the send did not reach the real library", test.name);
  Parsed_Trace parsed;
  if (!Parse_Trace_Text(Read_File(trace), Narrow(trace), &parsed, test.line)) return;
  ok_at(__FILE__, test.line, parsed.sessions == 1 && parsed.errors.empty(),
        "%s: %d sessions, %u error lines", test.name, parsed.sessions,
        static_cast<unsigned>(parsed.errors.size()));
  ok_at(__FILE__, test.line, parsed.transfers.size() == 1, "%s: %u records", test.name,
        static_cast<unsigned>(parsed.transfers.size()));
  for (const auto& [key, value] : parsed.header)
    if (key == "real")
      ok_at(__FILE__, test.line, value == Narrow(real), "%s: real is %s", test.name, value.c_str());
}

// A drive letter nothing is mapped to.
char Missing_Drive() {
  const DWORD drives = GetLogicalDrives();
  for (char letter = 'Y'; letter > 'D'; --letter)
    if ((drives & (1u << (letter - 'A'))) == 0) return letter;
  return 0;
}

struct Unwritable_Case {
  int line;
  const char* name;
  std::string (*trace)(const std::string& folder);  // NFCINIT_TRACE_FILE
  DWORD error;                                      // the code CreateFile gives for it
  bool real_missing;  // and no real library either: its line goes to the console too
};

const Unwritable_Case kUnwritable[] = {
    {__LINE__, "missing-folder",
     [](const std::string& folder) { return folder + "\\nowhere\\trace.txt"; },
     ERROR_PATH_NOT_FOUND, false},
    {__LINE__, "missing-folder-no-real",
     [](const std::string& folder) { return folder + "\\nowhere\\trace.txt"; },
     ERROR_PATH_NOT_FOUND, true},
    {__LINE__, "a-folder",
     [](const std::string& folder) {
       CreateDirectoryA((folder + "\\trace.txt").c_str(), nullptr);
       return folder + "\\trace.txt";
     },
     ERROR_ACCESS_DENIED, false},
    {__LINE__, "missing-drive",
     [](const std::string& /*folder*/) {
       return std::string(1, Missing_Drive()) + ":\\cases\\missing-drive\\trace.txt";
     },
     ERROR_PATH_NOT_FOUND, false},
};

// The lines of text, each ended by CR LF; false when one is not.
bool Console_Lines(const std::string& text, std::vector<std::string>* lines) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos || text.find('\n', start) != end + 1) return false;
    lines->push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return true;
}

bool Starts_With(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The host sees one line on its console with the code of the call that
// failed, and every transfer still goes through (or, with no real library
// either, fails, with that library's own line beside).
void Check_Unwritable(const Unwritable_Case& test) {
  set_context(test.name);
  const std::string folder = Case_Folder(test.name);
  if (!test.real_missing)
    CopyFileA("recording.dll", (folder + "\\ANTINTERFACE.orig.dll").c_str(), FALSE);
  const std::string trace = test.trace(folder);
  SetEnvironmentVariableA("NFCINIT_TRACE_FILE", trace.c_str());
  SetEnvironmentVariableA("NFCINIT_REAL_ANTENNA", nullptr);
  const std::string console_path = folder + "\\console.txt";
  HANDLE console = CreateFileA(console_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE own_console = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, console);
  const Tracer_Under_Test tracer = Load_Tracer_At(Wide(folder + "\\ANTINTERFACE.dll"));
  unsigned char frame[] = {0x03, 0x21, 0x07};
  unsigned char reply[255];
  const int sent = tracer.send != nullptr ? tracer.send(1, sizeof frame, frame, 500) : -9;
  const int received = tracer.recv != nullptr ? tracer.recv(1, sizeof reply, reply, 500) : -9;
  SetStdHandle(STD_ERROR_HANDLE, own_console);
  CloseHandle(console);

  const int expected_sent = test.real_missing ? -1 : 3;
  ok_at(__FILE__, test.line, sent == expected_sent && received == -1,
        "%s: the transfers gave %d and %d, not %d and -1", test.name, sent, received,
        expected_sent);
  if (!test.real_missing) {
    const Recording recording =
        Bind_Recording(GetModuleHandleA((folder + "\\ANTINTERFACE.orig.dll").c_str()));
    Recorded_Call calls[4];
    ok_at(__FILE__, test.line, recording.calls != nullptr && recording.calls(calls, 4) == 2,
          "%s: both transfers forwarded", test.name);
  }
  const std::string text = Read_File(Wide(console_path));
  std::vector<std::string> lines;
  const std::size_t expected_lines = test.real_missing ? 2 : 1;
  if (!ok_at(__FILE__, test.line, Console_Lines(text, &lines) && lines.size() == expected_lines,
             "%s: not %u lines on the console: \"%s\"", test.name,
             static_cast<unsigned>(expected_lines), text.c_str()))
    return;
  ok_at(__FILE__, test.line,
        Starts_With(lines[0], "nfcinit tracer: cannot write the trace to " + trace + ": ") &&
            lines[0].find("(error " + std::to_string(test.error) + "); ") != std::string::npos &&
            lines[0].find("set NFCINIT_TRACE_FILE to a file you can write") != std::string::npos,
        "%s: the console line is \"%s\"", test.name, lines[0].c_str());
  if (test.real_missing) {
    const std::string missing =
        "nfcinit tracer: " + folder + "\\ANTINTERFACE.orig.dll was not found";
    const std::string end = "; every transfer fails (-1)";
    ok_at(__FILE__, test.line,
          Starts_With(lines[1], missing) && lines[1].size() > end.size() &&
              lines[1].compare(lines[1].size() - end.size(), end.size(), end) == 0,
          "%s: the second console line is \"%s\"", test.name, lines[1].c_str());
  }
}

// The tracer reads the headers of a 300 MB real library, not the library:
// the first transfer is not held up, and the library is used.
void Check_Large_Library() {
  set_context("large-library");
  const std::string folder = Case_Folder("large-library");
  const std::string large = folder + "\\large.dll";
  CopyFileA("recording.dll", large.c_str(), FALSE);
  // A DLL may carry any amount of data past its image; this much is sparse.
  HANDLE file = CreateFileA(large.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size{};
  size.QuadPart = 300LL * 1024 * 1024;
  ok(file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, size, nullptr, FILE_BEGIN) != 0 &&
         SetEndOfFile(file) != 0,
     "large.dll made 300 MB");
  CloseHandle(file);
  SetEnvironmentVariableA("NFCINIT_TRACE_FILE", (folder + "\\trace.txt").c_str());
  SetEnvironmentVariableA("NFCINIT_REAL_ANTENNA", large.c_str());
  const Tracer_Under_Test tracer = Load_Tracer_At(Wide(folder + "\\ANTINTERFACE.dll"));
  if (!ok(tracer.send != nullptr, "the tracer loads")) return;
  unsigned char frame[] = {0x03, 0x21, 0x07};
  LARGE_INTEGER frequency{};
  LARGE_INTEGER start{};
  LARGE_INTEGER end{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const int sent = tracer.send(1, sizeof frame, frame, 500);
  QueryPerformanceCounter(&end);
  const double milliseconds =
      1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
  std::printf("large-library: the first transfer took %.1f ms\n", milliseconds);
  ok(sent == 3, "the send gave %d: the large library was not used", sent);
  ok(milliseconds < 250, "the first transfer took %.1f ms", milliseconds);
  Parsed_Trace parsed;
  if (Parse_Trace_Text(Read_File(Wide(folder + "\\trace.txt")), folder, &parsed, __LINE__))
    ok(parsed.errors.empty() && parsed.transfers.size() == 1, "the trace: %u errors, %u records",
       static_cast<unsigned>(parsed.errors.size()), static_cast<unsigned>(parsed.transfers.size()));
}

constexpr int kThreads = 8;
constexpr int kExchangesPerThread = 200;  // each exchange's number fits its byte

struct Thread_Work {
  Tracer_Under_Test tracer;
  int thread = 0;
  int taken = 0;
  int unanswered = 0;
  std::vector<Bytes> replies;  // as the thread got them
};

// Thread t's exchange i, with the target active: DEP_REQ, whose data the
// simulated target echoes, so that each reply names the frame it answers.
//   >>> 07 21 03 11 22 tt ii
//   <<< 05 03 00 tt ii
Bytes Frame(int thread, int exchange) {
  const auto byte = [](int value) { return static_cast<unsigned char>(value); };
  return {0x07, 0x21, 0x03, 0x11, 0x22, byte(thread), byte(exchange)};
}

DWORD WINAPI Exchange_Many(LPVOID parameter) {
  auto* work = static_cast<Thread_Work*>(parameter);
  for (int i = 0; i < kExchangesPerThread; ++i) {
    Bytes frame = Frame(work->thread, i);
    const int handle = work->thread + 1;
    if (work->tracer.send(handle, 7, frame.data(), 500) == 7) ++work->taken;
    unsigned char reply[255] = {};
    const int received = work->tracer.recv(handle, sizeof reply, reply, 500);
    if (received < 0)
      ++work->unanswered;
    else
      work->replies.emplace_back(reply, reply + received);
  }
  return 0;
}

bool Is_Echo(const Bytes& reply) {
  return reply.size() == 5 && reply[0] == 0x05 && reply[1] == 0x03 && reply[2] == 0x00 &&
         reply[3] < kThreads && reply[4] < kExchangesPerThread;
}

// Eight host threads through the tracer in front of the simulated module:
// nothing breaks, every call is one whole record with its own thread,
// handle and frame, and each reply is one that was sent, got once.
void Check_Threads_Through_Simulated_Module() {
  set_context("threads-simulated");
  const std::string folder = Case_Folder("threads-simulated");
  CopyFileA("simulated.dll", (folder + "\\ANTINTERFACE.orig.dll").c_str(), FALSE);
  SetEnvironmentVariableA("NFCINIT_SIM", nullptr);
  SetEnvironmentVariableA("NFCINIT_TRACE_FILE", (folder + "\\trace.txt").c_str());
  SetEnvironmentVariableA("NFCINIT_REAL_ANTENNA", nullptr);
  const Tracer_Under_Test tracer = Load_Tracer_At(Wide(folder + "\\ANTINTERFACE.dll"));
  if (!ok(tracer.send != nullptr, "the tracer loads")) return;
  unsigned char find[] = {0x09, 0x21, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  unsigned char found[255];
  ok(tracer.send(0, sizeof find, find, 500) == 9 && tracer.recv(0, 255, found, 500) == 9,
     "Find_Target through the tracer");

  Thread_Work work[kThreads];
  HANDLE threads[kThreads];
  DWORD ids[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    work[t].tracer = tracer;
    work[t].thread = t;
    threads[t] = CreateThread(nullptr, 0, &Exchange_Many, &work[t], 0, &ids[t]);
  }
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);

  std::vector<Bytes> seen[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    ok(work[t].taken == kExchangesPerThread, "thread %d: %d frames taken", t, work[t].taken);
    ok(static_cast<int>(work[t].replies.size()) + work[t].unanswered == kExchangesPerThread,
       "thread %d: %u replies and %d without", t, static_cast<unsigned>(work[t].replies.size()),
       work[t].unanswered);
    for (const Bytes& reply : work[t].replies)
      ok(Is_Echo(reply), "thread %d got %s", t, Hex_Bytes(reply).c_str());
    seen[t] = work[t].replies;
    std::sort(seen[t].begin(), seen[t].end());
  }

  Parsed_Trace parsed;
  if (!Parse_Trace_Text(Read_File(Wide(folder + "\\trace.txt")), folder, &parsed, __LINE__)) return;
  ok(parsed.errors.empty(), "%u error lines", static_cast<unsigned>(parsed.errors.size()));
  const std::size_t expected = 2 + 2 * kThreads * kExchangesPerThread;
  if (!ok(parsed.transfers.size() == expected, "%u records, expected %u",
          static_cast<unsigned>(parsed.transfers.size()), static_cast<unsigned>(expected)))
    return;
  std::vector<Bytes> traced[kThreads];
  std::vector<Bytes> every_reply;
  int whole = 0;
  for (std::size_t i = 2; i < parsed.transfers.size(); ++i) {
    const Traced_Transfer& record = parsed.transfers[i];
    const Trace_Transfer& transfer = record.transfer;
    const int t = transfer.handle - 1;
    if (!ok(t >= 0 && t < kThreads && transfer.thread == ids[t], "line %d: handle %d, thread %lu",
            record.line, transfer.handle, transfer.thread))
      continue;
    if (transfer.call == Trace_Call::kSend) {
      if (ok(transfer.result == 7 && transfer.bytes.size() == 7 &&
                 transfer.bytes == Frame(t, transfer.bytes[6]),
             "line %d: send of %s gave %d", record.line, Hex_Bytes(transfer.bytes).c_str(),
             transfer.result))
        ++whole;
    } else if (transfer.result < 0) {
      if (ok(transfer.bytes.empty(), "line %d: a failed receive shows bytes", record.line)) ++whole;
    } else if (ok(transfer.result == 5 && Is_Echo(transfer.bytes), "line %d: receive of %s",
                  record.line, Hex_Bytes(transfer.bytes).c_str())) {
      ++whole;
      traced[t].push_back(transfer.bytes);
      every_reply.push_back(transfer.bytes);
    }
  }
  ok(whole == 2 * kThreads * kExchangesPerThread, "%d whole records", whole);
  for (int t = 0; t < kThreads; ++t) {
    std::sort(traced[t].begin(), traced[t].end());
    ok(traced[t] == seen[t], "thread %d: the trace shows other replies than it got", t);
  }
  std::sort(every_reply.begin(), every_reply.end());
  ok(std::adjacent_find(every_reply.begin(), every_reply.end()) == every_reply.end(),
     "a reply was received twice");
}

}  // namespace

int main() {
  for (const Long_Path_Case& test : kLongPaths) Check_Long_Path(test);
  for (const Unwritable_Case& test : kUnwritable) Check_Unwritable(test);
  Check_Large_Library();
  Check_Threads_Through_Simulated_Module();
  return finish_checks();
}
