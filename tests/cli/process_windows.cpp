// Run_Process on Windows (process.h): CreateProcessW with a pipe for each
// standard stream that no file stands in for.  Each pipe is served by a
// thread of its own, so that neither side can fill a pipe and wait for
// the other.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "process.h"

namespace {

// How long a process may run before it counts as hung and is ended.
constexpr DWORD kLongestRunMs = 30000;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(
      static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
      L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

// One argument as the C runtime's parser reads it back: quoted when empty
// or holding blanks or quotes; a quote is escaped, and so are backslashes
// only where they precede a quote.  e.g. a "b\ -> "a \"b\\"
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// This process's environment without NFCINIT_SIM, plus settings as
// NFCINIT_SIM unless null: NAME=value strings, each ended by a NUL, and a
// NUL after the last.
std::wstring Environment(const char* settings) {
  const std::wstring kName = L"NFCINIT_SIM=";
  std::wstring block;
  wchar_t* const strings = GetEnvironmentStringsW();
  for (const wchar_t* variable = strings; *variable != L'\0';
       variable += std::wcslen(variable) + 1) {
    // Names are alike in any case on Windows.
    if (_wcsnicmp(variable, kName.c_str(), kName.size()) == 0) continue;
    block.append(variable).push_back(L'\0');
  }
  FreeEnvironmentStringsW(strings);
  if (settings != nullptr) block.append(kName + Wide(settings)).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

std::string Error_Text(DWORD error) { return "Windows error " + std::to_string(error); }

void Close(HANDLE* handle) {
  if (*handle != nullptr && *handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
  *handle = nullptr;
}

// The child's three standard streams: its ends, which it inherits, and the
// ends of the pipes here (none where a file stands in for a pipe).  What
// is still open when it goes is closed.
struct Streams {
  HANDLE child_in = nullptr;
  HANDLE child_out = nullptr;
  HANDLE child_err = nullptr;
  HANDLE to_in = nullptr;
  HANDLE from_out = nullptr;
  HANDLE from_err = nullptr;

  Streams() = default;
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;
  ~Streams() {
    Close_Child_Ends();
    for (HANDLE* handle : {&to_in, &from_out, &from_err}) Close(handle);
  }
  // Once the child has them: while this side holds them too, its pipes never end.
  void Close_Child_Ends() {
    for (HANDLE* handle : {&child_in, &child_out, &child_err}) Close(handle);
  }
};

// A pipe whose one end the child inherits, and the other stays here.
bool Make_Pipe(bool child_reads, HANDLE* child_end, HANDLE* own_end) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (CreatePipe(&read, &write, &inherited, 0) == 0) return false;
  *child_end = child_reads ? read : write;
  *own_end = child_reads ? write : read;
  return SetHandleInformation(*own_end, HANDLE_FLAG_INHERIT, 0) != 0;
}

// A file the child inherits as one of its standard streams; for reading,
// folders too.
HANDLE Open_Inherited(const char* path, bool for_writing) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  return CreateFileW(Wide(path).c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                     OPEN_EXISTING, for_writing ? 0 : FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// One stream of the child: the file at path if there is one, else a pipe.
// "" or why neither could be had.
std::string Open_Stream(const char* path, bool child_reads, const char* name, HANDLE* child_end,
                        HANDLE* own_end) {
  if (path == nullptr) {
    if (Make_Pipe(child_reads, child_end, own_end)) return "";
    return std::string("no pipe for ") + name + " (" + Error_Text(GetLastError()) + ")";
  }
  *child_end = Open_Inherited(path, !child_reads);
  if (*child_end != INVALID_HANDLE_VALUE) return "";
  return std::string("cannot open ") + path + " as " + name + " (" + Error_Text(GetLastError()) +
         ")";
}

std::string Open_Streams(const Process_Options& options, Streams* streams) {
  std::string why =
      Open_Stream(options.input_from, true, "standard input", &streams->child_in, &streams->to_in);
  if (why.empty())
    why = Open_Stream(options.output_to, false, "standard output", &streams->child_out,
                      &streams->from_out);
  if (why.empty())
    why = Open_Stream(nullptr, false, "standard error", &streams->child_err, &streams->from_err);
  return why;
}

struct Reading {
  HANDLE from;
  std::string* into;
};

DWORD WINAPI Read_All(void* parameter) {
  const Reading& reading = *static_cast<Reading*>(parameter);
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(reading.from, buffer, sizeof buffer, &count, nullptr) != 0 && count > 0)
    reading.into->append(buffer, count);
  return 0;
}

struct Writing {
  HANDLE to;  // closed by Write_All
  const std::string* text;
};

// Writes all of the text, or as much as the child reads before it ends,
// then closes the pipe so that the child sees the end of its input.
DWORD WINAPI Write_All(void* parameter) {
  Writing& writing = *static_cast<Writing*>(parameter);
  std::size_t written = 0;
  while (written < writing.text->size()) {
    const std::size_t left = writing.text->size() - written;
    const DWORD chunk = left < 65536 ? static_cast<DWORD>(left) : 65536;
    DWORD count = 0;
    if (WriteFile(writing.to, writing.text->data() + written, chunk, &count, nullptr) == 0) break;
    written += count;
  }
  Close(&writing.to);
  return 0;
}

// Starts the child with its streams; "" or why it could not be started.
std::string Start(const std::string& program, const std::vector<std::string>& arguments,
                  const char* settings, const Process_Options& options, const Streams& streams,
                  PROCESS_INFORMATION* child) {
  std::wstring command_line = Quoted(Wide(program));
  for (const std::string& argument : arguments) command_line += L" " + Quoted(Wide(argument));
  std::wstring environment = Environment(settings);
  const std::wstring folder =
      options.working_folder != nullptr ? Wide(options.working_folder) : L"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams.child_in;
  startup.hStdOutput = streams.child_out;
  startup.hStdError = streams.child_err;
  if (CreateProcessW(Wide(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(),
                     folder.empty() ? nullptr : folder.c_str(), &startup, child) != 0)
    return "";
  return "CreateProcessW(" + program + ") failed (" + Error_Text(GetLastError()) + ")";
}

// Feeds the child its input and collects what it writes until it ends, or
// is ended for hanging; "" or why it was ended.
std::string Feed_And_Collect(HANDLE process, Streams* streams, const std::string& input,
                             Process_Result* result) {
  Writing writing = {streams->to_in, &input};
  streams->to_in = nullptr;
  Reading output_reading = {streams->from_out, &result->out};
  Reading error_reading = {streams->from_err, &result->err};
  std::vector<HANDLE> threads;
  bool started = true;
  const auto start = [&](LPTHREAD_START_ROUTINE routine, void* parameter) {
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    if (thread != nullptr) threads.push_back(thread);
    started = started && thread != nullptr;
    return thread != nullptr;
  };
  if (writing.to != nullptr && !start(Write_All, &writing)) Close(&writing.to);
  if (output_reading.from != nullptr) start(Read_All, &output_reading);
  start(Read_All, &error_reading);

  std::string why;
  if (!started) {
    why = "ended: no threads to feed it and read from it";
  } else if (WaitForSingleObject(process, kLongestRunMs) == WAIT_TIMEOUT) {
    why =
        "hung: still running after " + std::to_string(kLongestRunMs / 1000) + " s, so it was ended";
  }
  if (!why.empty()) TerminateProcess(process, 1);
  WaitForSingleObject(process, INFINITE);
  for (HANDLE thread : threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  return why;
}

}  // namespace

Process_Result Run_Process(const std::string& program, const std::vector<std::string>& arguments,
                           const char* settings, const std::string& input,
                           const Process_Options& options) {
  Process_Result result;
  Streams streams;
  PROCESS_INFORMATION child = {};
  std::string why = Open_Streams(options, &streams);
  if (why.empty()) why = Start(program, arguments, settings, options, streams, &child);
  streams.Close_Child_Ends();
  if (!why.empty()) {
    result.abnormal_end = "not started: " + why;
    return result;
  }
  CloseHandle(child.hThread);
  result.abnormal_end = Feed_And_Collect(child.hProcess, &streams, input, &result);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hProcess);
  if (!result.abnormal_end.empty()) return result;
  // An exception that ended it leaves its code, 0xC0000005 and the like.
  if (code >= 0xC0000000) {
    char hex[11];
    (void)std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
    result.abnormal_end = std::string("exception ") + hex;
  } else {
    result.exit_code = static_cast<int>(code);
  }
  return result;
}
