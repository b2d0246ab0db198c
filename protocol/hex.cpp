/*
 * Writes bytes as lowercase hex and reads such text back. Read_Hex splits the text at spaces and
 * tabs, Read_Word checks each word as a 0x byte, pairs joined by colons or a plain run of digits,
 * and Append_Pairs converts what passed. The caller's bytes change only when the whole text is
 * good, because the words are gathered in a local buffer first.
 */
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

namespace {

bool Is_Separator(char c) { return c == ' ' || c == '\t'; }

bool Has_Prefix(std::string_view word) {
  return word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
}

bool All_Digits(std::string_view text) {
  for (const char c : text)
    if (Digit_Value(c) < 0) return false;
  // Empty text fails, so "0x" with nothing after it is not hex.
  return !text.empty();
}

// Appends the pairs of digits (already checked) to bytes.
void Append_Pairs(std::string_view digits, Bytes* bytes) {
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes->push_back(static_cast<unsigned char>((Digit_Value(digits[i]) & 0x0F) << 4 |
                                                (Digit_Value(digits[i + 1]) & 0x0F)));
}

Hex_Error Read_Word(std::string_view word, Bytes* bytes) {
  if (Has_Prefix(word)) {
    const std::string_view digits = word.substr(2);
    // Digits are checked before their number, so "0xg" is kNotHex, "0x1" is kOddDigits and
    // "0x1234" is kLongPrefixed.
    if (!All_Digits(digits)) return Hex_Error::kNotHex;
    if (digits.size() == 1) return Hex_Error::kOddDigits;
    if (digits.size() > 2) return Hex_Error::kLongPrefixed;
    Append_Pairs(digits, bytes);
    return Hex_Error::kNone;
  }
  if (word.find(':') != std::string_view::npos) {
    for (const char c : word)
      if (c != ':' && Digit_Value(c) < 0) return Hex_Error::kNotHex;
    // The <= lets a trailing colon be caught: in "a1:" start reaches 3, the size, and the empty
    // last piece fails the test for two digits. "a1:b2" ends with start at 6, past its size of 5.
    for (std::size_t start = 0; start <= word.size();) {
      std::size_t end = word.find(':', start);
      if (end == std::string_view::npos) end = word.size();
      if (end - start != 2) return Hex_Error::kUnevenColons;
      Append_Pairs(word.substr(start, 2), bytes);
      start = end + 1;
    }
    return Hex_Error::kNone;
  }
  if (!All_Digits(word)) return Hex_Error::kNotHex;
  if (word.size() % 2 != 0) return Hex_Error::kOddDigits;
  Append_Pairs(word, bytes);
  return Hex_Error::kNone;
}

}  // namespace

Hex_Reading Read_Hex(std::string_view text, Bytes* bytes) {
  Bytes parsed;
  int prefixed = -1;  // whether the words so far carry 0x; -1 before the first
  for (std::size_t start = 0; start < text.size();) {
    if (Is_Separator(text[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < text.size() && !Is_Separator(text[end])) ++end;
    const std::string_view word = text.substr(start, end - start);
    start = end;
    const Hex_Error error = Read_Word(word, &parsed);
    if (error != Hex_Error::kNone) return {error, word};
    const int this_prefixed = Has_Prefix(word) ? 1 : 0;
    // The first word sets the style for the rest: "0xa1 b2" fails at "b2", although each word is
    // valid alone.
    if (prefixed >= 0 && this_prefixed != prefixed) return {Hex_Error::kMixedPrefixes, word};
    prefixed = this_prefixed;
  }
  // Appends to what the caller already has. Text with no words succeeds and adds nothing.
  bytes->insert(bytes->end(), parsed.begin(), parsed.end());
  return {};
}

Hex_Error Parse_Hex(std::string_view text, Bytes* bytes) { return Read_Hex(text, bytes).error; }
