// The pieces of --json output: one JSON object a line, so that scripts
// read results without parsing the human text.
#ifndef NFCINIT_CLI_JSON_H
#define NFCINIT_CLI_JSON_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hex.h"

// text as a JSON string, quotes included.  A byte that is no part of
// well-formed UTF-8 is written as the lone surrogate \udcXX (XX its
// value), so that the bytes come back as they were.
std::string Json_String(std::string_view text);

// bytes as a JSON string of spaced hex ("08 21 03"), or null without them.
std::string Json_Bytes(const std::optional<Bytes>& bytes);

// ["a","b"]
std::string Json_Strings(const std::vector<std::string>& texts);

// One frame as decode --json gives it: {"decode":"command","frame":"03 21
// 07","fields":[...]}, with context (a member such as "line":3) after
// "decode" when it is not empty.
std::string Json_Decoded_Frame(bool command, const Bytes& frame,
                               const std::vector<std::string>& fields,
                               const std::string& context = "");

#endif
