// Reading the values of subcommands: bytes in decimal or 0x hex, the
// handle, and data as hex byte pairs.  Each parser throws Usage_Error with
// the argument's name and what to write instead.
#ifndef NFCINIT_CLI_ARGUMENTS_H
#define NFCINIT_CLI_ARGUMENTS_H

#include <cstddef>
#include <string>
#include <vector>

#include "hex.h"

using Words = std::vector<std::string>;

// 0..255, as "17" or "0x11".
unsigned char Parse_Byte(const std::string& text, const std::string& what);

// A signed 32-bit handle: "-5", "7", or its bit pattern "0xfffffffb".
int Parse_Handle(const std::string& text);

// words[first..] as data bytes ("aa bb cc" or "aabbcc"), at most maximum of
// them: longer data is refused, never cut.
Bytes Parse_Data(const Words& words, std::size_t first, std::size_t maximum,
                 const std::string& subcommand);

// Throws unless words (the subcommand's name first) has between minimum and
// maximum arguments after the name; usage is "MODE P1 P2 [DATA...]".
void Expect_Arguments(const Words& words, std::size_t minimum, std::size_t maximum,
                      const std::string& usage);

#endif
