// The files of the trace subcommands: a trace read from a file or standard
// input, and what they write to a file or standard output, both as bytes
// through buffers of their own, so that traces of hundreds of megabytes
// stream through in bounded memory.
#ifndef NFCINIT_CLI_TRACE_TRACE_FILES_H
#define NFCINIT_CLI_TRACE_TRACE_FILES_H

#include <cstdio>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

// TRACE, or standard input for "-".  Usage_Error (naming subcommand, and
// asking for what is to be read) when it cannot be opened or is a folder.
class Trace_Input {
 public:
  Trace_Input(const std::string& path, const std::string& subcommand,
              const std::string& what = "a recorded trace");
  ~Trace_Input();
  Trace_Input(const Trace_Input&) = delete;
  Trace_Input& operator=(const Trace_Input&) = delete;

  std::istream& Stream() { return stream_; }
  const std::string& Path() const { return path_; }
  // "trace.txt", or "standard input".
  const std::string& Name() const { return name_; }
  // "" when reading stopped at the end; else "cannot be read to its end: why".
  std::string Read_Error() const;

 private:
  class Buffer : public std::streambuf {
   public:
    std::FILE* file = nullptr;

   protected:
    int_type underflow() override;

   private:
    std::vector<char> bytes_ = std::vector<char>(1 << 16);
  };

  std::string path_;
  std::string name_;
  Buffer buffer_;
  std::istream stream_;
};

// OUT, or standard output for "-", written as bytes.  A file that cannot
// be created, or that is the trace being read, is a Usage_Error.
class Trace_Output {
 public:
  Trace_Output(const std::string& path, const Trace_Input& input, const std::string& subcommand);
  ~Trace_Output();
  Trace_Output(const Trace_Output&) = delete;
  Trace_Output& operator=(const Trace_Output&) = delete;

  void Write(const char* bytes, std::size_t count);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  bool To_Standard_Output() const { return file_ == stdout; }
  // Flushes and closes; throws Write_Failure (outcome.h) when any write failed, after
  // removing the file, which would hold only part of the output (for
  // standard output, Standard_Output_Failure).
  void Finish();
  // For a failed run: removes the file (standard output, and a device,
  // stay as written).
  void Abandon();

 private:
  std::string path_;
  std::string subcommand_;
  std::FILE* file_ = nullptr;
  bool removable_ = false;  // a plain file, not a device such as /dev/full
  int error_ = 0;           // errno of the first failed write
};

#endif
