// The tracing ANTINTERFACE.DLL: each Ant_Send and Ant_Recv goes to the real
// antenna interface with the same arguments, its result comes back as it
// is, and the call is appended to the trace file as one record
// (docs/trace-format.md, docs/tracer.md).
//
// Nothing is held across a real call: the real library is loaded once,
// at the first transfer, and the only lock guards the write of a finished
// record, so callers on several threads reach the real functions as they
// would without the tracer, and every record stays whole.
#include <windows.h>

#include <string>
#include <vector>

#include "devtool_names.h"
#include "nfcinit.h"
#include "paths.h"
#include "real_antenna.h"
#include "report.h"
#include "trace_format.h"

namespace {

constexpr char kTraceVariable[] = NFCINIT_TRACE_FILE_VARIABLE;
constexpr char kDefaultTraceName[] = NFCINIT_DEFAULT_TRACE_NAME;

struct Tracer {
  Real_Antenna real;
  HANDLE file = INVALID_HANDLE_VALUE;
  LARGE_INTEGER frequency{};
  LARGE_INTEGER start{};
};

Tracer g_tracer;
INIT_ONCE g_started = INIT_ONCE_STATIC_INIT;
SRWLOCK g_writing = SRWLOCK_INIT;

HMODULE Own_Module() {
  HMODULE own = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&Own_Module), &own);
  return own;
}

std::wstring Trace_Path() {
  const std::wstring named = Environment_Variable(kTraceVariable);
  // Somewhere every user may write: the user's own temporary folder.
  return named.empty() ? Temporary_Folder() + Wide(kDefaultTraceName) : Full_Path(named);
}

void Write(const std::vector<std::string>& lines) {
  if (g_tracer.file == INVALID_HANDLE_VALUE) return;
  std::string text;
  text.reserve(512);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  // One write per record, appended: the system has it before the call
  // returns, so a crash of the host loses no record.
  AcquireSRWLockExclusive(&g_writing);
  DWORD written = 0;
  WriteFile(g_tracer.file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ReleaseSRWLockExclusive(&g_writing);
}

std::string Now_Text() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char text[32] = {};
  (void)wsprintfA(text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
  return text;
}

// parameter: when the first transfer was called, the zero of every time.
BOOL CALLBACK Start(PINIT_ONCE /*once*/, PVOID parameter, PVOID* /*context*/) {
  QueryPerformanceFrequency(&g_tracer.frequency);
  g_tracer.start = *static_cast<const LARGE_INTEGER*>(parameter);
  const std::wstring trace_path = Trace_Path();
  g_tracer.file = CreateFileW(Path_For_Windows(trace_path).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD open_error = GetLastError();
  // What the trace cannot hold goes to the host's console as well.
  const bool untraced = g_tracer.file == INVALID_HANDLE_VALUE;
  if (untraced)
    Report("cannot write the trace to " + Ansi(trace_path) + ": " + Windows_Error_Text(open_error) +
               "; set " + kTraceVariable +
               " to a file you can write (the transfers go on, untraced)",
           true);
  g_tracer.real = Load_Real_Antenna(Own_Module());
  std::vector<std::string> lines = {
      kTraceVersionLine,
      Trace_Header_Line("date", Now_Text()),
      Trace_Header_Line("pid", std::to_string(GetCurrentProcessId())),
      // The paths below, and those of any error line, are in this one.
      Trace_Header_Line("code-page", std::to_string(GetACP())),
      Trace_Header_Line("host", Ansi(Module_Path(nullptr))),
      Trace_Header_Line("tracer", NFCINIT_VERSION_STRING),
      Trace_Header_Line("real", g_tracer.real.path),
  };
  if (!g_tracer.real.error.empty()) {
    const std::string why = g_tracer.real.error + "; every transfer fails (-1)";
    lines.push_back(Trace_Error_Line(why));
    Report(why, untraced);
  }
  Write(lines);
  return TRUE;
}

// Called before anything else of a transfer, so that the first one is at 0.
LARGE_INTEGER Now() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  InitOnceExecuteOnce(&g_started, &Start, &now, nullptr);
  return now;
}

long long Microseconds_Since_Start(LARGE_INTEGER now) {
  const long long ticks = now.QuadPart - g_tracer.start.QuadPart;
  const long long frequency = g_tracer.frequency.QuadPart > 0 ? g_tracer.frequency.QuadPart : 1;
  return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

// The record of a transfer called now; starts the tracer at the first.
Trace_Transfer Start_Record(Trace_Call call, int handle, unsigned int size, int wait) {
  const LARGE_INTEGER now = Now();
  Trace_Transfer transfer;
  transfer.call = call;
  transfer.micros = Microseconds_Since_Start(now);
  transfer.thread = GetCurrentThreadId();
  transfer.handle = handle;
  transfer.size = size;
  transfer.wait = wait;
  return transfer;
}

void Finish_Record(const Trace_Transfer& transfer) {
  if (g_tracer.file == INVALID_HANDLE_VALUE) return;
  Write(Trace_Record_Lines(
      transfer, g_tracer.real.simulated ? Reply_Meanings::kSimulated : Reply_Meanings::kUnknown));
}

}  // namespace

extern "C" {

int __stdcall Trace_Ant_Send(int handle, unsigned int length, unsigned char* buffer, int wait) {
  Trace_Transfer transfer = Start_Record(Trace_Call::kSend, handle, length, wait);
  // The frame as offered, before the real function sees it.
  Show_Sent(length, buffer, &transfer);
  Ant_Function send = g_tracer.real.send;
  transfer.result = send != nullptr ? send(handle, length, buffer, wait) : -1;
  Finish_Record(transfer);
  return transfer.result;
}

int __stdcall Trace_Ant_Recv(int handle, unsigned int maximum, unsigned char* buffer, int wait) {
  Trace_Transfer transfer = Start_Record(Trace_Call::kRecv, handle, maximum, wait);
  Ant_Function recv = g_tracer.real.recv;
  transfer.result = recv != nullptr ? recv(handle, maximum, buffer, wait) : -1;
  // The buffer as the real function left it.
  Show_Received(maximum, buffer, transfer.result, &transfer);
  Finish_Record(transfer);
  return transfer.result;
}
}
