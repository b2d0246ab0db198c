#include "messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

int output_errno = 0;  // what the first failed flush of standard output set

// Where a cut may fall: never inside a UTF-8 sequence.
std::size_t Cut_Point(std::string_view text, std::size_t at) {
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped += c;
      continue;
    }
    switch (c) {
      case '\0':
        escaped += "\\0";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\n':
        escaped += "\\n";
        break;
      default: {
        char code[5];
        (void)std::snprintf(code, sizeof code, "\\x%02x", byte);
        escaped += code;
      }
    }
  }
  return escaped;
}

std::string Shown(std::string_view text) {
  if (text.size() <= kShownLength) return "\"" + Escaped(text) + "\"";
  const std::string_view start = text.substr(0, Cut_Point(text, kShownLength - 8));
  return "\"" + Escaped(start) + "...\" (" + Counted(text.size(), "byte") + ")";
}

std::string Counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void Print_Error(const std::string& message) {
  std::cout.flush();
  std::cerr << "nfcinit: " << Escaped(message) << '\n';
}

bool Output_Failed() {
  if (output_errno != 0) return true;
  errno = 0;
  std::cout.flush();
  const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (failed) output_errno = errno != 0 ? errno : EIO;
  return failed;
}

std::string Output_Error() {
  return "cannot write to standard output: " + std::string(std::strerror(output_errno));
}
