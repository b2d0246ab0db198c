#include "text_lines.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace {

// Puts back the caller's exception mask, whatever way the read ends.
class Exceptions_Restorer {
 public:
  explicit Exceptions_Restorer(std::istream& input) : input_(input), mask_(input.exceptions()) {}
  ~Exceptions_Restorer() { input_.exceptions(mask_); }
  Exceptions_Restorer(const Exceptions_Restorer&) = delete;
  Exceptions_Restorer& operator=(const Exceptions_Restorer&) = delete;

 private:
  std::istream& input_;
  std::ios::iostate mask_;
};

// istream::getline finds the LF a block at a time (std::getline's string
// would grow with the line).  A failed read throws here instead of looking
// like the end of the file, so that its reason is kept.
Line_Read Read_Blocks(std::istream& input, std::string* line, std::string* reason,
                      std::size_t maximum) {
  const Exceptions_Restorer restorer(input);
  try {
    input.exceptions(std::ios::badbit);
    char block[8192];
    for (;;) {
      // At most one byte past the limit, which tells a line too long.
      const std::size_t room = maximum - line->size() + 1;
      input.getline(block, static_cast<std::streamsize>(std::min(sizeof block, room + 1)));
      const auto count = static_cast<std::size_t>(input.gcount());
      if (input.eof()) {
        line->append(block, count);
        input.clear(std::ios::eofbit);
        if (line->size() > maximum) return Line_Read::kTooLong;
        return line->empty() ? Line_Read::kEnd : Line_Read::kLine;
      }
      if (!input.fail()) {
        // The LF was read too, and counted.
        line->append(block, count - 1);
        return line->size() > maximum ? Line_Read::kTooLong : Line_Read::kLine;
      }
      // The block was filled before any LF.
      line->append(block, count);
      if (line->size() > maximum) return Line_Read::kTooLong;
      input.clear();
    }
  } catch (const std::system_error& error) {
    // "Is a directory", as libstdc++ reports reading a folder.
    *reason = error.code().message();
  } catch (const std::exception&) {
    // Nothing better to say than that it failed.
  }
  return Line_Read::kFailed;
}

}  // namespace

Line_Read Read_Line(std::istream& input, std::string* line, std::string* reason,
                    std::size_t maximum) {
  line->clear();
  reason->clear();
  if (input.bad() || input.rdbuf() == nullptr) return Line_Read::kFailed;
  const Line_Read read = Read_Blocks(input, line, reason, maximum);
  if (read == Line_Read::kFailed) input.setstate(std::ios::badbit);
  return read;
}
