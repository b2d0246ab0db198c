#include "text_lines.h"

#include <exception>
#include <system_error>

Line_Read Read_Line(std::istream& input, std::string* line, std::string* reason) {
  line->clear();
  reason->clear();
  if (input.bad()) return Line_Read::kFailed;
  std::streambuf* const buffer = input.rdbuf();
  if (buffer == nullptr) return Line_Read::kFailed;
  // The stream buffer itself, not std::getline: getline's string grows
  // with the line and its errors end the loop as the end of the file does.
  try {
    for (;;) {
      const int c = buffer->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        input.setstate(std::ios::eofbit);
        return line->empty() ? Line_Read::kEnd : Line_Read::kLine;
      }
      if (c == '\n') return Line_Read::kLine;
      if (line->size() == kMaxLineBytes) return Line_Read::kTooLong;
      line->push_back(static_cast<char>(c));
    }
  } catch (const std::system_error& error) {
    // "Is a directory", as libstdc++ reports reading a folder.
    *reason = error.code().message();
  } catch (const std::exception&) {
    // Nothing better to say than that it failed.
  }
  input.setstate(std::ios::badbit);
  return Line_Read::kFailed;
}
