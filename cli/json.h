// The pieces of --json output: one JSON object a line, so that scripts
// read results without parsing the human text.
#ifndef NFCINIT_CLI_JSON_H
#define NFCINIT_CLI_JSON_H

#include <optional>
#include <string>
#include <string_view>

#include "hex.h"

// text as a JSON string, quotes included.
std::string Json_String(std::string_view text);

// bytes as a JSON string of spaced hex ("08 21 03"), or null without them.
std::string Json_Bytes(const std::optional<Bytes>& bytes);

#endif
