#include "extcap.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
// Without ole2.h, whose interface macro would stand for struct.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <poll.h>

#include <csignal>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "devtool_names.h"
#include "messages.h"
#include "nfcinit.h"
#include "pcapng.h"
#include "trace_follow.h"
#include "trace_pcapng.h"

namespace {

// Polls this often: a record reaches Wireshark within two polls of being
// written (scripts/bench measures it).
constexpr int kPollMilliseconds = 10;

struct Extcap_Call {
  bool interfaces = false;
  bool dlts = false;
  bool config = false;
  bool capture = false;
  std::string interface_name;
  std::string fifo;
  std::string capture_filter;
  std::string trace_file;
  bool new_records = false;
};

class Extcap_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The interface is named after the program, so that two copies of it in
// one extcap folder under other names are two interfaces.
std::string Interface_Name(const std::string& program) {
  std::string name = program.substr(program.find_last_of("/\\") + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".exe") name.erase(dot);
  }
  return name.empty() ? "nfcinit" : name;
}

Extcap_Call Parse(const std::vector<std::string>& arguments) {
  Extcap_Call call;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const auto Value = [&]() -> std::string {
      if (equals != std::string::npos) return word.substr(equals + 1);
      if (i + 1 >= arguments.size()) throw Extcap_Error(name + " needs a value");
      return arguments[++i];
    };
    if (name == "--extcap-interfaces") {
      call.interfaces = true;
    } else if (name == "--extcap-dlts") {
      call.dlts = true;
    } else if (name == "--extcap-config") {
      call.config = true;
    } else if (name == "--capture") {
      call.capture = true;
    } else if (name == "--new") {
      call.new_records = true;
    } else if (name == "--extcap-interface") {
      call.interface_name = Value();
    } else if (name == "--fifo") {
      call.fifo = Value();
    } else if (name == "--extcap-capture-filter") {
      call.capture_filter = Value();
    } else if (name == "--trace-file") {
      call.trace_file = Value();
    } else if (name == "--extcap-version" || name == "--extcap-control-in" ||
               name == "--extcap-control-out" || name == "--extcap-reload-option" ||
               name == "--debug-file") {
      // Told, and of no use here: nfcinit has no controls and no
      // settings to reload.
      (void)Value();
    } else if (name != "--debug") {
      throw Extcap_Error("unknown extcap option " + Shown(word));
    }
  }
  return call;
}

// A value inside an extcap sentence: braces and line ends would end it.
std::string Sentence_Value(const std::string& text) {
  std::string value;
  for (const char c : text)
    if (c != '{' && c != '}' && c != '\n' && c != '\r') value += c;
  return value;
}

#ifdef _WIN32
// Wireshark reads the sentences as UTF-8; Windows gives the environment in
// its code page.
std::string Utf8_From_Ansi(const std::string& text) {
  const int wide_length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (wide_length <= 0) return text;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], wide_length);
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return text;
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], length, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(length - 1));
  return utf8;
}
#endif

// Where the tracer writes its trace: NFCINIT_TRACE_FILE, else its name in
// the user's temporary folder.
std::string Tracer_Trace_File() {
  const char* named = std::getenv(NFCINIT_TRACE_FILE_VARIABLE);
  if (named != nullptr && *named != '\0') return named;
#ifdef _WIN32
  char folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathA(MAX_PATH, folder);
  std::string temporary = length > 0 && length < MAX_PATH ? std::string(folder, length) : ".\\";
  if (temporary.back() != '\\') temporary += '\\';
  return temporary + NFCINIT_DEFAULT_TRACE_NAME;
#else
  const char* folder = std::getenv("TMPDIR");
  std::string temporary = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  if (temporary.back() != '/') temporary += '/';
  return temporary + NFCINIT_DEFAULT_TRACE_NAME;
#endif
}

void Print_Interfaces(const std::string& interface_name) {
  std::cout << "extcap {version=" NFCINIT_VERSION_STRING "}{display=nfcinit traces, live}\n"
            << "interface {value=" << interface_name
            << "}{display=nfcinit: a trace file as the tracer writes it}\n";
}

void Print_Dlts() {
  std::cout << "dlt {number=" << kLinkTypeUser0
            << "}{name=USER0}{display=nfcinit trace records (LINKTYPE_USER0)}\n";
}

void Print_Config() {
  std::string trace_file = Tracer_Trace_File();
#ifdef _WIN32
  trace_file = Utf8_From_Ansi(trace_file);
#endif
  std::cout << "arg {number=0}{call=--trace-file}{display=Trace file}{type=fileselect}"
               "{mustexist=false}{required=true}{default="
            << Sentence_Value(trace_file)
            << "}{tooltip=The trace the tracing ANTINTERFACE.DLL writes (by default "
               "NFCINIT_TRACE_FILE); it need not be there yet}\n"
            << "arg {number=1}{call=--new}{display=Only new records}{type=boolflag}"
               "{default=false}{tooltip=Leave out the records the trace holds already}\n";
}

// Wireshark's pipe, written a few blocks at a time.  A write that fails
// means Wireshark has gone: the capture is over.
class Capture_Pipe {
 public:
  explicit Capture_Pipe(const std::string& path) {
#ifndef _WIN32
    // A pipe nobody reads any more fails the write instead of ending us.
    (void)std::signal(SIGPIPE, SIG_IGN);
#endif
    file_ = Open(path);
    if (file_ == nullptr)
      throw Extcap_Error("cannot open Wireshark's pipe " + Shown(path) + ": " +
                         std::strerror(errno));
  }
  ~Capture_Pipe() {
    if (file_ != nullptr) (void)std::fclose(file_);
  }
  Capture_Pipe(const Capture_Pipe&) = delete;
  Capture_Pipe& operator=(const Capture_Pipe&) = delete;

  void Write(const std::string& blocks) {
    if (closed_) return;
    closed_ = std::fwrite(blocks.data(), 1, blocks.size(), file_) != blocks.size();
  }
  // Sends what was written; false once the pipe is closed, whether or
  // not anything was written since.
  bool Flush() {
    if (!closed_ && std::fflush(file_) != 0) closed_ = true;
    if (!closed_ && Reader_Gone()) closed_ = true;
    return !closed_;
  }

 private:
  // Wireshark's named pipe is opened for reading too, so that its end can
  // be seen without writing (PeekNamedPipe needs read access); anything
  // else, as a file.
  static std::FILE* Open(const std::string& path) {
#ifdef _WIN32
    if (path.compare(0, 9, "\\\\.\\pipe\\") == 0) {
      HANDLE pipe = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
      if (pipe == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
        return nullptr;
      }
      const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(pipe), _O_BINARY);
      if (descriptor < 0) {
        CloseHandle(pipe);
        return nullptr;
      }
      std::FILE* file = _fdopen(descriptor, "wb");
      if (file == nullptr) (void)_close(descriptor);
      return file;
    }
#endif
    return std::fopen(path.c_str(), "wb");
  }

  // Whether the pipe has lost its reader; a file is always read.
  bool Reader_Gone() const {
#ifdef _WIN32
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_)));
    if (PeekNamedPipe(handle, nullptr, 0, nullptr, nullptr, nullptr)) return false;
    const DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
           error == ERROR_PIPE_NOT_CONNECTED;
#else
    pollfd watched = {fileno(file_), 0, 0};
    return poll(&watched, 1, 0) == 1 && (watched.revents & (POLLERR | POLLHUP)) != 0;
#endif
  }

  std::FILE* file_ = nullptr;
  bool closed_ = false;
};

// The records as trace pcapng makes them packets, the sessions numbered as
// in the file.
class Live_Capture : public Follow_Sink {
 public:
  Live_Capture(Capture_Pipe* pipe, const std::string& name)
      : pcapng_([pipe](const std::string& blocks) { pipe->Write(blocks); }, name) {}

  void Session(std::int64_t number) override { pcapng_.Number_Next_Session(number); }
  void Version(std::int64_t line) override { pcapng_.Version(line); }
  void Header(const std::string& key, const std::string& value) override {
    pcapng_.Header(key, value);
  }
  void Error(const std::string& text) override { pcapng_.Error(text); }
  void Line(std::int64_t number, const std::string& line) override { pcapng_.Line(number, line); }
  void Transfer(const Traced_Transfer& traced) override { pcapng_.Transfer(traced); }

  void Flush() { pcapng_.Flush(); }
  void Finish() { pcapng_.Finish(); }

 private:
  Pcapng_Sink pcapng_;
};

void Capture(const Extcap_Call& call) {
  if (call.fifo.empty()) throw Extcap_Error("--capture needs --fifo PIPE, Wireshark's pipe");
  const std::string trace_file = call.trace_file.empty() ? Tracer_Trace_File() : call.trace_file;
  Capture_Pipe pipe(call.fifo);
  Live_Capture capture(&pipe, trace_file);
  // The section's header at once: Wireshark waits for it.
  capture.Flush();
  if (!pipe.Flush()) return;
  Trace_Follower follower(
      trace_file, call.new_records ? Follow_From::kNewRecords : Follow_From::kStart, &capture);
  const std::string error = Follow_Until_Stopped(&follower, kPollMilliseconds, [&] {
    capture.Flush();
    return pipe.Flush();
  });
  // The last record, and the interface of a session still without records.
  capture.Finish();
  (void)pipe.Flush();
  if (!error.empty()) throw Extcap_Error(error);
}

}  // namespace

bool Is_Extcap_Call(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(), [](const std::string& word) {
    return word.compare(0, 9, "--extcap-") == 0 || word == "--capture";
  });
}

int Extcap_Main(const std::string& program, const std::vector<std::string>& arguments) {
  const std::string interface_name = Interface_Name(program);
  try {
    const Extcap_Call call = Parse(arguments);
#ifdef _WIN32
    // The sentences end in LF alone, as Wireshark splits them.
    (void)_setmode(_fileno(stdout), _O_BINARY);
#endif
    if (call.interfaces) {
      Print_Interfaces(interface_name);
      return 0;
    }
    if (call.interface_name != interface_name)
      throw Extcap_Error(call.interface_name.empty()
                             ? "--extcap-interface " + interface_name + " is needed"
                             : "no interface " + Shown(call.interface_name) + "; this one is " +
                                   interface_name);
    if (!call.capture_filter.empty()) {
      // Wireshark checks a capture filter by asking: the answer is why not.
      std::cout << "nfcinit captures every record; use a display filter, e.g. "
                   "nfcinit.command == \"DEP_REQ\"\n";
      if (!call.capture) return 0;
      throw Extcap_Error("capture filters are not supported; use a display filter");
    }
    if (call.dlts) {
      Print_Dlts();
    } else if (call.config) {
      Print_Config();
    } else if (call.capture) {
      Capture(call);
    } else {
      throw Extcap_Error("give --extcap-dlts, --extcap-config or --capture");
    }
    return std::cout.flush() ? 0 : 5;
  } catch (const Extcap_Error& error) {
    Print_Error("extcap: " + std::string(error.what()));
    return 3;
  }
}
