// One line of text built in a buffer of fixed size, for the bridge's
// reasons: what does not fit is cut off, and the line always ends in a
// zero byte.  Text is UTF-8; wide paths are converted as they are added.
#ifndef NFCINIT_BRIDGE_TEXT_LINE_H
#define NFCINIT_BRIDGE_TEXT_LINE_H

#include <windows.h>

namespace nfcinit_bridge {

class Text_Line {
 public:
  Text_Line(char* buffer, unsigned size) : buffer_(buffer), size_(size) {
    if (size_ != 0) buffer_[0] = '\0';
  }

  Text_Line& Add(const char* text) {
    while (*text != '\0' && length_ + 1 < size_) buffer_[length_++] = *text++;
    Finish();
    return *this;
  }

  Text_Line& Add_Number(unsigned long value) {
    char digits[12];
    int at = sizeof digits - 1;
    digits[at] = '\0';
    do {
      digits[--at] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && at > 0);
    return Add(digits + at);
  }

  // 0x010203 as "1.2.3" (channel.h's version numbers).
  Text_Line& Add_Version(unsigned version) {
    return Add_Number(version >> 16)
        .Add(".")
        .Add_Number(version >> 8 & 0xFF)
        .Add(".")
        .Add_Number(version & 0xFF);
  }

  // A path or other text of the wide API, as UTF-8.
  Text_Line& Add_Wide(const WCHAR* text) {
    if (length_ + 1 >= size_) return *this;
    const int room = static_cast<int>(size_ - length_ - 1);
    const int written =
        WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer_ + length_, room, nullptr, nullptr);
    if (written > 0) {
      length_ += static_cast<unsigned>(written) - 1;  // without its zero byte
    } else {
      // Cut short: as many whole characters as fit.
      for (const WCHAR* at = text; *at != 0 && length_ + 1 < size_; ++at)
        buffer_[length_++] = *at < 0x80 ? static_cast<char>(*at) : '?';
    }
    Finish();
    return *this;
  }

  // Text of the ANSI API (nfcinit_loader.h's paths), as UTF-8.
  Text_Line& Add_Ansi(const char* text) {
    WCHAR wide[2 * MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, sizeof wide / sizeof wide[0]) <= 0)
      return Add(text);
    return Add_Wide(wide);
  }

  const char* Text() const { return buffer_; }

 private:
  void Finish() {
    if (size_ != 0) buffer_[length_ < size_ ? length_ : size_ - 1] = '\0';
  }

  char* buffer_;
  unsigned size_;
  unsigned length_ = 0;
};

}  // namespace nfcinit_bridge

#endif
