#include "messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

int output_errno = 0;  // why standard output failed, once it has

// Standard output as nfcinit writes it: passed on to the stream it stands
// in for, keeping the errno of the first write that fails.  The C library
// may fail a write long before nfcinit next flushes (at once where
// standard output is unbuffered, as a character device is on Windows),
// and by that flush errno no longer tells why.
class Watched_Output : public std::streambuf {
 public:
  explicit Watched_Output(std::streambuf* target) : target_(target) {}

  int First_Error() const { return first_error_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return Watch([&] { return target_->sputn(&byte, 1) == 1; }) ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::streamsize written = 0;
    Watch([&] { return (written = target_->sputn(text, count)) == count; });
    return written;
  }

  int sync() override {
    return Watch([&] { return target_->pubsync() == 0; }) ? 0 : -1;
  }

 private:
  // Runs write, which tells whether it succeeded, with errno cleared: if it
  // fails, errno then holds its own reason (or none).  Leaves errno as it
  // found it when the write succeeds.
  template <typename Write>
  bool Watch(Write write) {
    const int earlier_errno = errno;
    errno = 0;
    const bool written = write();
    if (!written && first_error_ == 0) first_error_ = errno != 0 ? errno : EIO;
    if (written) errno = earlier_errno;
    return written;
  }

  std::streambuf* target_;
  int first_error_ = 0;
};

// Never destroyed: std::cout is flushed once more after every object of
// this file is gone.
Watched_Output& Watched() {
  static Watched_Output* const watched = new Watched_Output(std::cout.rdbuf());
  return *watched;
}

}  // namespace

std::size_t Utf8_Length(std::string_view text, std::size_t at) {
  // 0 past the end, which no sequence continues with.
  const auto Byte = [&text](std::size_t i) -> unsigned int {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0U;
  };
  const unsigned int first = Byte(at);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned int low = 0x80;  // the range of the second byte
  unsigned int high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (Byte(at + 1) < low || Byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (Byte(at + i) < 0x80 || Byte(at + i) > 0xBF) return 0;
  return length;
}

std::size_t Utf8_Cut_Point(std::string_view text, std::size_t at) {
  std::size_t point = 0;
  while (point < at) {
    const std::size_t length = std::max<std::size_t>(Utf8_Length(text, point), 1);
    if (point + length > at) break;
    point += length;
  }
  return point;
}

std::string Escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = Utf8_Length(text, at);
    if (length > 1) {
      escaped.append(text.substr(at, length));
      at += length - 1;
      continue;
    }
    if (length == 1 && byte >= 0x20 && byte != 0x7F) {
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
  const std::string_view start = text.substr(0, Utf8_Cut_Point(text, kShownLength - 8));
  return "\"" + Escaped(start) + "...\" (" + Counted(text.size(), "byte") + ")";
}

std::string Counted(std::uint64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void Print_Error(const std::string& message) {
  std::cout.flush();
  std::cerr << "nfcinit: " << Escaped(message) << '\n';
}

void Watch_Output() { std::cout.rdbuf(&Watched()); }

bool Output_Failed() {
  if (output_errno != 0) return true;
  std::cout.flush();
  errno = 0;
  const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return false;
  const int reason = Watched().First_Error() != 0 ? Watched().First_Error() : errno;
  output_errno = reason != 0 ? reason : EIO;
  return true;
}

std::string Output_Error() {
  return "cannot write to standard output: " + std::string(std::strerror(output_errno));
}

void Note_Output_Failure(int error) {
  if (output_errno == 0) output_errno = error != 0 ? error : EIO;
}
