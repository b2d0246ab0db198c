#include "json.h"

#include <cstdio>

std::string Json_String(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      char escape[7];
      (void)std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string Json_Bytes(const std::optional<Bytes>& bytes) {
  return bytes ? Json_String(Hex_Bytes(*bytes)) : std::string("null");
}
