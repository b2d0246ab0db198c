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
  kNotHex,     // a character that is neither a hex digit nor a space
  kOddDigits,  // a run of digits that does not split into whole bytes
};

// Appends the bytes of text to bytes.  Bytes are pairs of hex digits; runs
// of pairs may be separated by spaces or tabs ("aabb cc").  On an error,
// bytes is left as it was.
Hex_Error Parse_Hex(std::string_view text, Bytes* bytes);

#endif
