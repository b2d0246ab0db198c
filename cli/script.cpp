// run FILE|-: one subcommand a line, as on the command line without
// "nfcinit" and without options.  Blank lines and # comments are skipped,
// and so is a UTF-8 byte-order mark at the start.  Stops at the first line
// that fails, naming it, unless --keep-going; a line longer than
// kMaxLineBytes (text_lines.h) ends the run, whatever --keep-going says.
#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "messages.h"
#include "subcommands.h"
#include "text_lines.h"

namespace {

Words Split_Words(const std::string& line) {
  std::istringstream stream(line);
  Words words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

std::string Without_Comment(const std::string& line) {
  std::string text = line.substr(0, line.find('#'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool Is_Folder(const struct stat& status) { return (status.st_mode & S_IFMT) == S_IFDIR; }

// The script as a stream of lines, or a Usage_Error naming why it cannot
// be read.  A folder opens like a file on some systems and then reads as
// nothing, so it is refused before the first line.
class Script_File {
 public:
  explicit Script_File(const std::string& path) : from_input_(path == "-") {
    name_ = from_input_ ? std::string("standard input") : path;
    const std::string fix = "; give a script file, or - for standard input";
    struct stat status = {};
    if (from_input_) {
      file_ = stdin;
#ifdef _WIN32
      // Bytes, as a script file is read: as text, standard input would end
      // at a Ctrl-Z byte and the rest of the script would go unread,
      // unnoticed.  At a console Ctrl-Z is how the user ends the script,
      // so there it stays text.
      if (_isatty(_fileno(stdin)) == 0) (void)_setmode(_fileno(stdin), _O_BINARY);
#endif
      if (fstat(fileno(stdin), &status) == 0 && Is_Folder(status))
        throw Usage_Error("run: standard input is a folder, not a script" + fix);
      return;
    }
    if (stat(path.c_str(), &status) == 0 && Is_Folder(status))
      throw Usage_Error("run: " + Shown(path) + " is a folder, not a script" + fix);
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr)
      throw Usage_Error("run: cannot read " + Shown(path) + ": " + std::strerror(errno) + fix);
  }
  ~Script_File() {
    if (!from_input_ && file_ != nullptr) (void)std::fclose(file_);
  }
  Script_File(const Script_File&) = delete;
  Script_File& operator=(const Script_File&) = delete;

  const std::string& Name() const { return name_; }

  // The next line, without its newline; false at the end.  Throws when the
  // script cannot be read on, or at a line longer than any script needs,
  // of which it reads no more.
  bool Next_Line(std::string* line) {
    line->clear();
    int c = 0;
    while ((c = std::getc(file_)) != EOF && c != '\n') {
      if (line->size() == kMaxLineBytes)
        throw Usage_Error("run: " + name_ + " line " + std::to_string(lines_ + 1) +
                          " is longer than " + std::to_string(kMaxLineBytes) +
                          " bytes, the most a script line holds; a script is one subcommand a "
                          "line");
      line->push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(file_) != 0)
      throw Usage_Error("run: cannot read " + name_ +
                        (lines_ == 0 ? std::string() : " after line " + std::to_string(lines_)) +
                        ": " + std::strerror(errno) +
                        "; give a script file, or - for standard input");
    if (c == EOF && line->empty()) return false;
    if (lines_++ == 0 && line->compare(0, 3, "\xEF\xBB\xBF") == 0) line->erase(0, 3);
    return true;
  }

 private:
  bool from_input_;
  std::string name_;
  std::FILE* file_ = nullptr;
  std::int64_t lines_ = 0;
};

// Runs one line; returns how it ended, and in reason what went wrong when
// standard output does not already show it.
Outcome Run_Line(Host& host, const std::string& line, std::string* reason) {
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) {
    *reason = "a NUL byte at column " + std::to_string(nul + 1) +
              "; a script is text, one subcommand a line";
    return Outcome::kUsage;
  }
  try {
    return Run_Subcommand(host, Split_Words(Without_Comment(line)), true);
  } catch (const Usage_Error& error) {
    *reason = error.what();
    return Outcome::kUsage;
  }
  // Setup_Error and Settings_Error pass through: no later line could work.
}

// "(module status, exit 1)": the result line on standard output has the rest.
std::string Ending(Outcome outcome) {
  const char* what = outcome == Outcome::kModuleStatus ? "module status" : "failed transfer";
  return std::string(" (") + what + ", exit " + std::to_string(Exit_Code(outcome)) + ")";
}

}  // namespace

Outcome Run_Command(Host& host, const Words& words) {
  if (words.size() > 1 && words[1] == "--from-trace") return Run_From_Trace(host, words);
  Expect_Arguments(words, 1, 1, "FILE|-");
  Script_File script(words[1]);

  Outcome first_failure = Outcome::kSuccess;
  std::int64_t failed = 0;
  std::int64_t first_failed_line = 0;
  std::int64_t line_number = 0;
  for (std::string line; script.Next_Line(&line);) {
    ++line_number;
    if (line.find('\0') == std::string::npos && Split_Words(Without_Comment(line)).empty())
      continue;
    std::string reason;
    host.Set_Context("\"line\":" + std::to_string(line_number));
    const Outcome outcome = Run_Line(host, line, &reason);
    host.Set_Context("");
    if (Output_Failed()) return Outcome::kOutput;
    if (outcome == Outcome::kSuccess) continue;
    if (failed++ == 0) {
      first_failure = outcome;
      first_failed_line = line_number;
    }
    std::string where = script.Name();
    where += " line " + std::to_string(line_number) + " ";
    where += Shown(Trimmed(Without_Comment(line)));
    const bool keep_going = host.Options().keep_going;
    std::string message = keep_going ? where + " failed" : "run stopped at " + where;
    message += reason.empty() ? Ending(outcome) : ": " + reason;
    Print_Error(message);
    if (!keep_going) return outcome;
  }
  if (failed > 0)
    Print_Error("run: " + Counted(static_cast<std::uint64_t>(failed), "line") + " of " +
                script.Name() + " failed, the first at line " + std::to_string(first_failed_line));
  return first_failure;
}
