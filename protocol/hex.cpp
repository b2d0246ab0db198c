#include "hex.h"

namespace {

constexpr char kDigits[] = "0123456789abcdef";

int Digit_Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Hex_Bytes(const unsigned char* bytes, std::size_t count) {
  std::string text;
  text.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

std::string Hex_Bytes(const Bytes& bytes) { return Hex_Bytes(bytes.data(), bytes.size()); }

std::string Hex_Byte(unsigned char value) { return "0x" + Hex_Bytes(&value, 1); }

Hex_Error Parse_Hex(std::string_view text, Bytes* bytes) {
  Bytes parsed;
  int high = -1;  // the first digit of a pair, while waiting for the second
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      if (high >= 0) return Hex_Error::kOddDigits;
      continue;
    }
    const int value = Digit_Value(c);
    if (value < 0) return Hex_Error::kNotHex;
    if (high < 0) {
      high = value;
    } else {
      parsed.push_back(static_cast<unsigned char>(high << 4 | value));
      high = -1;
    }
  }
  if (high >= 0) return Hex_Error::kOddDigits;
  bytes->insert(bytes->end(), parsed.begin(), parsed.end());
  return Hex_Error::kNone;
}
