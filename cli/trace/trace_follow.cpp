#include "trace_follow.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#endif

#include <atomic>
#include <cstring>
#include <vector>

#include "text_lines.h"

namespace {

// The bytes before where reading stopped, compared at each poll: a file
// rewritten in place no longer has them there.
constexpr std::size_t kTailBytes = 256;
constexpr std::size_t kReadBlock = 1 << 16;

// Which file a path names at the moment: device and inode, or on Windows
// the volume and the file index.
struct File_Identity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const File_Identity& other) const {
    return device == other.device && file == other.file;
  }
};

enum class Open_Result { kOpen, kMissing, kFolder, kFailed };

// One look at the file: opened shared, read at offsets, closed again.
class Shared_File {
 public:
  Shared_File() = default;
  ~Shared_File() { Close(); }
  Shared_File(const Shared_File&) = delete;
  Shared_File& operator=(const Shared_File&) = delete;

  Open_Result Open(const std::string& path, std::string* reason);
  // Up to count bytes at offset: how many were read (0 at the end), or -1
  // with *reason set.
  long long Read(std::uint64_t offset, char* bytes, std::size_t count, std::string* reason) const;

  std::uint64_t Size() const { return size_; }
  const File_Identity& Identity() const { return identity_; }

 private:
  void Close();

#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int descriptor_ = -1;
#endif
  File_Identity identity_;
  std::uint64_t size_ = 0;
};

#ifdef _WIN32
std::string Windows_Error(DWORD error) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return (message.empty() ? "error" : message) + " (error " + std::to_string(error) + ")";
}

// Shared for reading, writing and deleting: the tracer appends, and the
// user may delete or rename the file, while it is open here.
Open_Result Shared_File::Open(const std::string& path, std::string* reason) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Open_Result::kFolder;
  handle_ = CreateFileA(path.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return Open_Result::kMissing;
    *reason = Windows_Error(error);
    return Open_Result::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle_, &information)) {
    *reason = Windows_Error(GetLastError());
    return Open_Result::kFailed;
  }
  identity_.device = information.dwVolumeSerialNumber;
  identity_.file =
      static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
  size_ = static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
  return Open_Result::kOpen;
}

long long Shared_File::Read(std::uint64_t offset, char* bytes, std::size_t count,
                            std::string* reason) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  if (!ReadFile(handle_, bytes, static_cast<DWORD>(count), &read, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    *reason = Windows_Error(error);
    return -1;
  }
  return read;
}

void Shared_File::Close() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}
#else
Open_Result Shared_File::Open(const std::string& path, std::string* reason) {
  descriptor_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Open_Result::kMissing;
    *reason = std::strerror(errno);
    return Open_Result::kFailed;
  }
  struct stat status = {};
  if (fstat(descriptor_, &status) != 0) {
    *reason = std::strerror(errno);
    return Open_Result::kFailed;
  }
  if (S_ISDIR(status.st_mode)) return Open_Result::kFolder;
  identity_.device = static_cast<std::uint64_t>(status.st_dev);
  identity_.file = static_cast<std::uint64_t>(status.st_ino);
  size_ = static_cast<std::uint64_t>(status.st_size);
  return Open_Result::kOpen;
}

long long Shared_File::Read(std::uint64_t offset, char* bytes, std::size_t count,
                            std::string* reason) const {
  for (;;) {
    const ssize_t read = pread(descriptor_, bytes, count, static_cast<off_t>(offset));
    if (read >= 0) return read;
    if (errno == EINTR) continue;
    *reason = std::strerror(errno);
    return -1;
  }
}

void Shared_File::Close() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
}
#endif

// Passes the reader's events on, but none of those that were already in
// the file when following began from its new records: of those, only the
// start of the session in progress (its version line, header and errors)
// is kept, and handed on before the first new record.
class Muting_Sink : public Trace_Sink {
 public:
  explicit Muting_Sink(Follow_Sink* sink) : sink_(sink) {}

  // Lines up to this one (and the events they make) are old.
  void Mute_Through(std::int64_t line) { mute_through_ = line; }
  // The line being read, for the events that do not name theirs.
  void Reading(std::int64_t line) { reading_ = line; }
  // A new reading of the file: its sessions count from 1.
  void Restart() {
    mute_through_ = 0;
    sessions_ = 0;
    saved_.clear();
  }

  void Version(std::int64_t line) override {
    ++sessions_;
    if (Old(line)) {
      saved_.clear();
      saved_.push_back({Saved::kVersion, line, "", "", ""});
      return;
    }
    saved_.clear();
    sink_->Session(sessions_);
    sink_->Version(line);
  }
  void Header(const std::string& key, const std::string& value) override {
    if (Old(reading_)) {
      saved_.push_back({Saved::kHeader, reading_, key, value, ""});
      return;
    }
    Replay_Saved();
    sink_->Header(key, value);
  }
  void Error(const std::string& text) override {
    if (Old(reading_)) {
      saved_.push_back({Saved::kError, reading_, text, "", ""});
      return;
    }
    Replay_Saved();
    sink_->Error(text);
  }
  void Transfer(const Traced_Transfer& transfer) override {
    // Old when it was whole in the file as first read: its last line.
    if (Old(transfer.bytes_line != 0 ? transfer.bytes_line : transfer.line)) return;
    Replay_Saved();
    sink_->Transfer(transfer);
  }
  void Line(std::int64_t number, const std::string& line) override {
    if (Old(number)) {
      for (Saved& saved : saved_)
        if (saved.line == number) saved.text = line;
      return;
    }
    Replay_Saved();
    sink_->Line(number, line);
  }

 private:
  struct Saved {
    enum Kind { kVersion, kHeader, kError } kind;
    std::int64_t line;
    std::string first;   // the header's key, the error's text
    std::string second;  // the header's value
    std::string text;    // the line itself, for Line
  };

  bool Old(std::int64_t line) const { return line <= mute_through_; }

  void Replay_Saved() {
    if (saved_.empty()) return;
    const std::vector<Saved> saved = std::move(saved_);
    saved_.clear();
    for (const Saved& event : saved) {
      switch (event.kind) {
        case Saved::kVersion:
          sink_->Session(sessions_);
          sink_->Version(event.line);
          break;
        case Saved::kHeader:
          sink_->Header(event.first, event.second);
          break;
        case Saved::kError:
          sink_->Error(event.first);
          break;
      }
      sink_->Line(event.line, event.text);
    }
  }

  Follow_Sink* sink_;
  std::int64_t mute_through_ = 0;
  std::int64_t reading_ = 0;
  std::int64_t sessions_ = 0;
  std::vector<Saved> saved_;
};

}  // namespace

class Trace_Follower::File_State {
 public:
  File_State(std::string path, Follow_From from, Follow_Sink* sink)
      : path_(std::move(path)), from_(from), sink_(sink), muting_(sink) {
    Start_Reading();
  }

  std::string Poll() {
    Shared_File file;
    std::string reason;
    const Open_Result opened = file.Open(path_, &reason);
    // What is there at the first look is old, for kNewRecords.
    if (first_poll_ && opened == Open_Result::kOpen && from_ == Follow_From::kNewRecords)
      old_bytes_ = file.Size();
    first_poll_ = false;
    if (opened == Open_Result::kFolder) return path_ + " is a folder, not a trace";
    if (opened != Open_Result::kOpen) {
      Lost(opened == Open_Result::kMissing ? "" : reason);
      return "";
    }
    if (looked_ && !Same_File(file, &reason)) Start_Again(path_ + " " + reason);
    looked_ = true;
    missing_ = false;
    open_error_.clear();
    identity_ = file.Identity();
    const std::uint64_t start = offset_;
    std::string error = Read_To_End(file);
    if (!error.empty()) return error;
    // Nothing more: the writer has written the record in hand whole.
    if (offset_ == start) reader_->Hand_On_Whole();
    return "";
  }

  void Finish() { reader_->Hand_On_Whole(); }

 private:
  // The file is not there, or cannot be opened: said once, tried again.
  void Lost(const std::string& reason) {
    // Nothing more will come of it, as it was.
    reader_->Hand_On_Whole();
    if (reason.empty()) {
      if (!missing_)
        sink_->Notice(looked_ ? path_ + " was removed; waiting for it to come back"
                              : "waiting for " + path_ + " to be made");
      missing_ = true;
      return;
    }
    if (reason != open_error_)
      sink_->Notice("cannot read " + path_ + ": " + reason + "; trying again");
    open_error_ = reason;
  }

  // Whether the file is the one read so far, grown or not; *why not.
  bool Same_File(const Shared_File& file, std::string* why) {
    if (missing_ || !(file.Identity() == identity_)) {
      *why = std::string(missing_ ? "is there again" : "was replaced") +
             "; reading the new file from its start";
      return false;
    }
    if (file.Size() < offset_) {
      *why = "was truncated; reading it again from its start";
      return false;
    }
    std::string reason;
    std::string bytes(tail_.size(), '\0');
    if (file.Read(offset_ - tail_.size(), bytes.data(), bytes.size(), &reason) !=
            static_cast<long long>(tail_.size()) ||
        bytes != tail_) {
      *why = "was rewritten; reading it again from its start";
      return false;
    }
    return true;
  }

  std::string Read_To_End(Shared_File& file) {
    std::vector<char> block(kReadBlock);
    for (;;) {
      std::string reason;
      const long long read = file.Read(offset_, block.data(), block.size(), &reason);
      if (read < 0) return path_ + " cannot be read: " + reason;
      if (read == 0) return "";
      const auto count = static_cast<std::size_t>(read);
      std::string error = Take(block.data(), count);
      if (!error.empty()) return error;
      offset_ += count;
      tail_.append(block.data(), count);
      if (tail_.size() > kTailBytes) tail_.erase(0, tail_.size() - kTailBytes);
    }
  }

  // The bytes read, line by line; a line without its LF waits for it.
  std::string Take(const char* bytes, std::size_t count) {
    for (std::size_t at = 0; at < count;) {
      const char* end = static_cast<const char*>(std::memchr(bytes + at, '\n', count - at));
      const std::size_t taken =
          end != nullptr ? static_cast<std::size_t>(end - bytes) - at : count - at;
      partial_.append(bytes + at, taken);
      if (partial_.size() > kMaxLineBytes)
        return path_ + " line " + std::to_string(line_ + 1) + ": longer than " +
               std::to_string(kMaxLineBytes) + " bytes, the most a trace line holds";
      if (end == nullptr) break;
      at += taken + 1;
      ++line_;
      if (offset_ + at <= old_bytes_) muting_.Mute_Through(line_);
      muting_.Reading(line_);
      std::string error = reader_->Line(line_, partial_);
      partial_.clear();
      if (!error.empty()) return path_ + " " + error;
    }
    return "";
  }

  void Start_Reading() {
    reader_ = std::make_unique<Trace_Line_Reader>(&muting_);
    muting_.Restart();
    offset_ = 0;
    line_ = 0;
    partial_.clear();
    tail_.clear();
  }

  // A new file, or the old one rewritten: a record whole before goes on,
  // then reading starts afresh, every record of it new.
  void Start_Again(const std::string& notice) {
    reader_->Hand_On_Whole();
    sink_->Notice(notice);
    Start_Reading();
    old_bytes_ = 0;
  }

  std::string path_;
  Follow_From from_;
  Follow_Sink* sink_;
  Muting_Sink muting_;
  std::unique_ptr<Trace_Line_Reader> reader_;
  bool looked_ = false;   // the file was opened at least once
  bool missing_ = false;  // and then was not there
  bool first_poll_ = true;
  std::string open_error_;  // why it could not be opened, last time
  File_Identity identity_;
  std::uint64_t offset_ = 0;     // bytes of the file read
  std::uint64_t old_bytes_ = 0;  // bytes there at the first look, for kNewRecords
  std::int64_t line_ = 0;        // whole lines read
  std::string partial_;          // the line after the last LF
  std::string tail_;             // the last bytes read
};

Trace_Follower::Trace_Follower(std::string path, Follow_From from, Follow_Sink* sink)
    : state_(std::make_unique<File_State>(std::move(path), from, sink)) {}

Trace_Follower::~Trace_Follower() = default;

std::string Trace_Follower::Poll() { return state_->Poll(); }

void Trace_Follower::Finish() { state_->Finish(); }

namespace {

std::atomic<bool> g_asked_to_end{false};

#ifdef _WIN32
BOOL WINAPI On_Console_Event(DWORD /*event*/) {
  g_asked_to_end = true;
  return TRUE;
}

void Pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void Watch_For_The_End() { SetConsoleCtrlHandler(&On_Console_Event, TRUE); }
#else
void On_Signal(int /*signal*/) { g_asked_to_end = true; }

void Pause(int milliseconds) {
  // A signal cuts it short, which is what it is for.
  timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  (void)nanosleep(&pause, nullptr);
}

void Watch_For_The_End() {
  struct sigaction action = {};
  action.sa_handler = &On_Signal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) (void)sigaction(signal, &action, nullptr);
}
#endif

}  // namespace

std::string Follow_Until_Stopped(Trace_Follower* follower, int poll_ms,
                                 const std::function<bool()>& after_poll) {
  Watch_For_The_End();
  for (;;) {
    // Asked to end, it reads what was written up to then, all of it.
    const bool ending = g_asked_to_end;
    std::string error = follower->Poll();
    if (!error.empty()) return error;
    if (!after_poll() || ending) break;
    Pause(poll_ms);
  }
  follower->Finish();
  return "";
}
