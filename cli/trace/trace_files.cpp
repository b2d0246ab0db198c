#include "trace_files.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#endif

#include <cerrno>
#include <cstring>
#include <iostream>

#include "messages.h"
#include "outcome.h"

namespace {

bool Is_Folder(const char* path) {
  struct stat status = {};
  return stat(path, &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

// Whether path names the file input reads.  Natively by device and inode;
// Windows' C runtime gives no inode, so there by the full path, in any case.
bool Same_File(const std::string& path, const Trace_Input& input) {
  if (input.Path() == "-") return false;
#ifdef _WIN32
  char output_path[_MAX_PATH] = {};
  char input_path[_MAX_PATH] = {};
  if (_fullpath(output_path, path.c_str(), _MAX_PATH) == nullptr ||
      _fullpath(input_path, input.Path().c_str(), _MAX_PATH) == nullptr)
    return false;
  return _stricmp(output_path, input_path) == 0;
#else
  struct stat output_status = {};
  struct stat input_status = {};
  return stat(path.c_str(), &output_status) == 0 &&
         stat(input.Path().c_str(), &input_status) == 0 &&
         output_status.st_dev == input_status.st_dev && output_status.st_ino == input_status.st_ino;
#endif
}

void Binary(std::FILE* file) {
#ifdef _WIN32
  // Bytes as they are: text mode would end a read at Ctrl-Z and turn each
  // LF written into CR LF, corrupting a capture.
  (void)_setmode(_fileno(file), _O_BINARY);
#else
  (void)file;
#endif
}

}  // namespace

Trace_Input::Buffer::int_type Trace_Input::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const std::size_t count = std::fread(bytes_.data(), 1, bytes_.size(), file);
  if (count == 0) return traits_type::eof();
  setg(bytes_.data(), bytes_.data(), bytes_.data() + count);
  return traits_type::to_int_type(*gptr());
}

Trace_Input::Trace_Input(const std::string& path, const std::string& subcommand,
                         const std::string& what)
    : path_(path), name_(path == "-" ? "standard input" : path), stream_(&buffer_) {
  const std::string fix = "; give " + what + ", or - for standard input";
  if (path == "-") {
    std::cout.flush();
    Binary(stdin);
    buffer_.file = stdin;
    struct stat status = {};
    if (fstat(fileno(stdin), &status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR)
      throw Usage_Error(subcommand + ": standard input is a folder, not a trace" + fix);
    return;
  }
  if (Is_Folder(path.c_str()))
    throw Usage_Error(subcommand + ": " + Shown(path) + " is a folder, not a trace" + fix);
  buffer_.file = std::fopen(path.c_str(), "rb");
  if (buffer_.file == nullptr)
    throw Usage_Error(subcommand + ": cannot read " + Shown(path) + ": " + std::strerror(errno) +
                      fix);
}

Trace_Input::~Trace_Input() {
  if (buffer_.file != nullptr && buffer_.file != stdin) (void)std::fclose(buffer_.file);
}

std::string Trace_Input::Read_Error() const {
  if (std::ferror(buffer_.file) == 0) return "";
  return std::string("cannot be read to its end: ") + std::strerror(errno);
}

Trace_Output::Trace_Output(const std::string& path, const Trace_Input& input,
                           const std::string& subcommand)
    : path_(path), subcommand_(subcommand) {
  if (path == "-") {
    std::cout.flush();
    Binary(stdout);
    file_ = stdout;
    return;
  }
  if (Same_File(path, input))
    throw Usage_Error(subcommand + ": " + Shown(path) +
                      " is the trace being read; give another file to write");
  if (Is_Folder(path.c_str()))
    throw Usage_Error(subcommand + ": " + Shown(path) + " is a folder; give a file to write");
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr)
    throw Usage_Error(subcommand + ": cannot write " + Shown(path) + ": " + std::strerror(errno) +
                      "; give a file you can write, or - for standard output");
  // Only what is a plain file once opened is ever removed: never a device.
  struct stat status = {};
  removable_ = fstat(fileno(file_), &status) == 0 && (status.st_mode & S_IFMT) == S_IFREG;
  (void)std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

Trace_Output::~Trace_Output() {
  if (file_ != nullptr && file_ != stdout) (void)std::fclose(file_);
}

void Trace_Output::Write(const char* bytes, std::size_t count) {
  if (count == 0 || error_ != 0) return;
  errno = 0;
  if (std::fwrite(bytes, 1, count, file_) != count) error_ = errno != 0 ? errno : EIO;
}

void Trace_Output::Finish() {
  errno = 0;
  const bool flushed = std::fflush(file_) == 0;
  if (!flushed && error_ == 0) error_ = errno != 0 ? errno : EIO;
  if (file_ != stdout) {
    errno = 0;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
  }
  if (error_ == 0) return;
  if (path_ == "-") {
    Note_Output_Failure(error_);
    throw Standard_Output_Failure();
  }
  const std::string reason = std::strerror(error_);
  if (removable_) (void)std::remove(path_.c_str());
  throw Write_Failure(subcommand_ + ": cannot write " + Shown(path_) + ": " + reason +
                      (removable_ ? " (the part written is removed)" : ""));
}

void Trace_Output::Abandon() {
  if (file_ == nullptr || file_ == stdout) return;
  (void)std::fclose(file_);
  file_ = nullptr;
  if (removable_) (void)std::remove(path_.c_str());
}
