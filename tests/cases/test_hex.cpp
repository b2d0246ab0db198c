/*
 * Turns one word of a test table into bytes, either as plain hex through Parse_Hex or as a counted
 * fill for long data.
 */
#include "test_hex.h"

namespace {

constexpr std::string_view kFill = "fill:";
constexpr unsigned long kLongestFill = 65535;

}  // namespace

bool Parse_Test_Hex(std::string_view word, Bytes* bytes) {
  if (word.substr(0, kFill.size()) != kFill) return Parse_Hex(word, bytes) == Hex_Error::kNone;
  const std::string_view digits = word.substr(kFill.size());
  if (digits.empty()) return false;
  unsigned long count = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + static_cast<unsigned long>(c - '0');
    // Checked after each digit, so count never passes 655359 and cannot wrap, however many digits
    // follow.
    if (count > kLongestFill) return false;
  }
  for (unsigned long i = 0; i < count; ++i) bytes->push_back(static_cast<unsigned char>(i));
  return true;
}
