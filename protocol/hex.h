// Bytes written and read as spaced hex ("08 21 03"), the way frames appear
// in traces, settings, scripts and on the command line.
#ifndef NFCINIT_SIM_HEX_H
#define NFCINIT_SIM_HEX_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<unsigned char>;

// "08 21 03"; "" for no bytes.
std::string Hex_Bytes(const unsigned char* bytes, std::size_t count);
std::string Hex_Bytes(const Bytes& bytes);

// "0x2a"
std::string Hex_Byte(unsigned char value);

enum class Hex_Error {
  kNone,
  kNotHex,         // a character that is neither a hex digit nor a separator
  kOddDigits,      // a run of digits that does not split into whole bytes
  kLongPrefixed,   // "0xaabb": a 0x prefix stands before one byte only
  kMixedPrefixes,  // "0xaa bb": some bytes with 0x, some without
  kUnevenColons,   // "aabb:cc", "aa::bb": colons stand between single bytes
};

// What reading hex found: the error, and the word (a run between spaces or
// tabs) it lies in.
struct Hex_Reading {
  Hex_Error error = Hex_Error::kNone;
  std::string_view word;
};

// Appends the bytes of text to bytes, in any of the forms people paste:
// runs of digit pairs separated by spaces or tabs ("aa bb", "aabb cc"),
// one 0x byte a word ("0xaa 0xbb"), or bytes joined by colons
// ("aa:bb:cc").  Every byte is two digits.  Refused as ambiguous: an odd
// number of digits, several bytes after one 0x, 0x on some words but not
// all, and colons between runs longer than a byte.  On an error, bytes is
// left as it was.
Hex_Reading Read_Hex(std::string_view text, Bytes* bytes);

// Read_Hex without the word at fault.
Hex_Error Parse_Hex(std::string_view text, Bytes* bytes);

#endif
