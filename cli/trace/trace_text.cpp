#include "trace_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "messages.h"

namespace {

bool Is_Utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8_Length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

void Append_Utf8(unsigned code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | code >> 6));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | code >> 12));
    out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Windows-1252 as Windows reads it: Latin-1 but for 80 to 9f, where the
// five bytes it leaves undefined stand for the code points of their value.
std::string From_Windows_1252(std::string_view text) {
  static const unsigned short kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string utf8;
  utf8.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    Append_Utf8(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte, &utf8);
  }
  return utf8;
}

std::string By_The_Rule(std::string_view text) {
  return Is_Utf8(text) ? std::string(text) : From_Windows_1252(text);
}

// text of code_page as UTF-8 through the system's own tables; false when
// it has none for code_page, or text is not of it.
bool Convert(std::string_view text, unsigned code_page, std::string* utf8) {
#ifdef _WIN32
  const int size = static_cast<int>(text.size());
  const int wide_length =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wide_length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), wide_length);
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  utf8->assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8->data(), length, nullptr, nullptr);
  return true;
#else
  // glibc's names for Windows' code pages: CP1252, CP932, ...
  iconv_t converter = iconv_open("UTF-8", ("CP" + std::to_string(code_page)).c_str());
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's own value for a failure
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in(text);
  std::string out(text.size() * 4, '\0');  // no code page takes more
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const bool converted =
      iconv(converter, &from, &from_left, &to, &to_left) != static_cast<std::size_t>(-1) &&
      from_left == 0;
  iconv_close(converter);
  if (!converted) return false;
  out.resize(out.size() - to_left);
  *utf8 = std::move(out);
  return true;
#endif
}

}  // namespace

std::string Utf8_From_Code_Page(std::string_view text, unsigned code_page) {
  bool ascii = true;
  for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // ASCII reads alike in all of them; 65001 is UTF-8 itself.
  if (ascii || code_page == kNoCodePage || code_page == 65001) return By_The_Rule(text);
  std::string utf8;
  if (Convert(text, code_page, &utf8) && Is_Utf8(utf8)) return utf8;
  return By_The_Rule(text);
}

unsigned Command_Line_Code_Page() {
#ifdef _WIN32
  return GetACP();
#else
  return kNoCodePage;
#endif
}
