/*
 * Turns the words after a subcommand into bytes, handles and data, and stops at the first bad one
 * by throwing Usage_Error. Expect_Arguments checks the number of words, and the parsers check
 * their values. Parse_Byte and Parse_Handle share one unsigned reader that returns -1 for anything
 * that is no number, so each deals with the minus sign itself and applies its own range.
 * Parse_Data leaves the hex reading to Read_Hex and turns its error into advice.
 */
#include "arguments.h"

#include <cstdint>

#include "messages.h"
#include "outcome.h"

namespace {

bool Is_Digits(const std::string& text, std::size_t from, bool hex) {
  // Nothing after the prefix or sign is no number, so "" and "0x" fail here.
  if (from >= text.size()) return false;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit =
        (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!digit) return false;
  }
  return true;
}

bool Has_Hex_Prefix(const std::string& text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// The value of a plain or 0x number, saturated far above any limit used
// here, or -1 when text is not a number at all.
std::int64_t Parse_Unsigned(const std::string& text) {
  const bool hex = Has_Hex_Prefix(text);
  const std::size_t from = hex ? 2 : 0;
  if (!Is_Digits(text, from, hex)) return -1;
  // Clamping after each digit keeps the next step below 2^40 * 16 + 16, so a number of any length
  // cannot overflow 64 bits.
  constexpr std::int64_t kSaturated = std::int64_t{1} << 40;
  std::int64_t value = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    // Is_Digits has let only digits through, so anything above '9' is a letter; setting bit 0x20
    // makes it lower case, and 'B' becomes 'b' - 'a' + 10 = 11.
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * (hex ? 16 : 10) + digit;
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

}  // namespace

unsigned char Parse_Byte(const std::string& text, const std::string& what) {
  // A negative decimal is recognised only to choose the message: "-5" is out of range, while "-x"
  // and "-0x5" are not numbers.
  const bool negative = text.size() > 1 && text[0] == '-' && Is_Digits(text, 1, false);
  const std::int64_t value = negative ? -1 : Parse_Unsigned(text);
  if (value < 0 && !negative)
    throw Usage_Error(what + " " + Shown(text) +
                      " is not a number; give 0 to 255 in decimal (17) or hex (0x11)");
  if (negative || value > 255)
    throw Usage_Error(what + " " + Shown(text) + " is out of range; give 0 to 255 (0x00 to 0xff)");
  return static_cast<unsigned char>(value);
}

int Parse_Handle(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string magnitude = negative ? text.substr(1) : text;
  // A minus before 0x is refused, since hex already gives the sign bit: -5 is 0xfffffffb.
  const std::int64_t value = negative && Has_Hex_Prefix(magnitude) ? -1 : Parse_Unsigned(magnitude);
  if (value < 0)
    throw Usage_Error("--handle " + Shown(text) +
                      " is not a number; give a 32-bit integer in decimal (-5, 7) or hex (0x7)");
  const bool hex = Has_Hex_Prefix(magnitude);
  // The limit is on the magnitude, so a negative decimal may reach one further: -2147483648
  // passes, 2147483648 does not.
  const std::int64_t limit = hex ? 0xFFFFFFFF : (negative ? 0x80000000 : 0x7FFFFFFF);
  if (value > limit)
    throw Usage_Error("--handle " + Shown(text) +
                      " is out of range; give -2147483648 to 2147483647, or 0x0 to 0xffffffff");
  // The casts below keep the low 32 bits: 0xfffffffb is 4294967291 here and comes out as -5.
  const std::int64_t signed_value = negative ? -value : value;
  // A hex handle is the bit pattern of the 32-bit value.
  return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(signed_value)));
}

namespace {

std::string Hex_Problem(const Hex_Reading& reading) {
  const std::string word = Shown(reading.word);
  switch (reading.error) {
    case Hex_Error::kNone:
      break;
    case Hex_Error::kNotHex:
      return "data " + word + " is not hex; write bytes as pairs of hex digits, e.g. aa bb cc";
    case Hex_Error::kOddDigits:
      return "data " + word +
             " has an odd number of hex digits; write each byte as two digits (0a, not a)";
    case Hex_Error::kLongPrefixed:
      return "data " + word +
             " has more than one byte after 0x; write one byte a 0x (0xaa 0xbb), or the bytes "
             "without it (aabb)";
    case Hex_Error::kMixedPrefixes:
      return "data " + word +
             " is written otherwise than the bytes before it; give 0x on every byte (0xaa 0xbb) "
             "or on none (aa bb)";
    case Hex_Error::kUnevenColons:
      return "data " + word +
             " does not split into single bytes at its colons; write one byte between colons "
             "(aa:bb:cc)";
  }
  return "";
}

}  // namespace

Bytes Parse_Data(const Words& words, std::size_t first, std::size_t maximum,
                 const std::string& subcommand) {
  // All the words at once: 0x on some of them but not all is refused.
  std::string text;
  // The space keeps word boundaries visible to Read_Hex; without it "a" and "b" would run together
  // as the byte ab.
  for (std::size_t i = first; i < words.size(); ++i) text += words[i] + " ";
  Bytes data;
  const Hex_Reading reading = Read_Hex(text, &data);
  if (reading.error != Hex_Error::kNone)
    throw Usage_Error(subcommand + ": " + Hex_Problem(reading));
  // Checked after the whole text is read, so the message can give the full count, and a hex
  // mistake is reported before excess length.
  if (data.size() > maximum)
    throw Usage_Error(subcommand + ": " + std::to_string(data.size()) +
                      " data bytes do not fit the frame; give at most " + std::to_string(maximum));
  return data;
}

void Expect_Arguments(const Words& words, std::size_t minimum, std::size_t maximum,
                      const std::string& usage) {
  // words must hold at least the subcommand's name: the subtraction is unsigned, and the messages
  // use words[0].
  const std::size_t given = words.size() - 1;
  if (given >= minimum && given <= maximum) return;
  const std::string form = usage.empty() ? words[0] : words[0] + " " + usage;
  if (given < minimum) {
    // With a range of 1 to 3 the text says "at least" 1; with equal bounds it gives the bare
    // number.
    const std::string needed = maximum == minimum ? Counted(minimum, "argument")
                                                  : "at least " + Counted(minimum, "argument");
    throw Usage_Error(words[0] + ": " + (given == 0 ? "no arguments" : Counted(given, "argument")) +
                      " given, " + needed + " needed; write " + form);
  }
  throw Usage_Error(
      words[0] + ": " +
      (usage.empty() ? std::string("takes no arguments") : "too many arguments; write " + form));
}
