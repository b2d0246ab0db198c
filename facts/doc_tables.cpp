// Prints the simulated module's tables, from the tables the module itself
// uses (sim/settings.h, protocol/status_codes.h), as one JSON object for
// facts/generate.py, which writes their copies (docs/simulated-module.md,
// the Wireshark dissector):
//   {"settings": [{"name": ..., "syntax": ..., "meaning": ...}, ...],
//    "settings_rules": ...,
//    "status": [{"code": 0, "meaning": ..., "given_when": ...}, ...]}
#include <cstdio>
#include <iostream>
#include <string>

#include "settings.h"
#include "status_codes.h"

namespace {

// text as a JSON string: quotes, backslashes and control characters
// escaped, UTF-8 as it is.
std::string Json(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      (void)std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

}  // namespace

int main() {
  std::cout << "{\"settings\": [";
  const char* separator = "";
  for (const Setting& setting : Settings_Table()) {
    std::cout << separator << "\n  {\"name\": " << Json(setting.name)
              << ", \"syntax\": " << Json(setting.syntax)
              << ", \"meaning\": " << Json(setting.meaning) << "}";
    separator = ",";
  }
  std::cout << "],\n \"settings_rules\": " << Json(kSettingsRules) << ",\n \"status\": [";
  separator = "";
  for (const Status_Code& status : Status_Codes()) {
    std::cout << separator << "\n  {\"code\": " << static_cast<unsigned>(status.code)
              << ", \"meaning\": " << Json(status.meaning)
              << ", \"given_when\": " << Json(status.given_when) << "}";
    separator = ",";
  }
  std::cout << "]}\n";
  return std::cout.flush() ? 0 : 1;
}
