#include "json.h"

#include <cstdio>

#include "messages.h"

std::string Json_String(std::string_view text) {
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t length = Utf8_Length(text, at);
    if (length > 1) {
      json.append(text.substr(at, length));
      at += length - 1;
    } else if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || length == 0) {
      // A byte that is no part of UTF-8 (a path in a Windows code page)
      // keeps its value as a lone surrogate, as Python's surrogateescape
      // reads it: e9 is \udce9.
      char escape[7];
      (void)std::snprintf(escape, sizeof escape, "\\u%04x", byte < 0x80 ? byte : 0xDC00U + byte);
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

std::string Json_Strings(const std::vector<std::string>& texts) {
  std::string json = "[";
  for (std::size_t i = 0; i < texts.size(); ++i)
    json += (i == 0 ? "" : ",") + Json_String(texts[i]);
  return json + "]";
}

std::string Json_Decoded_Frame(bool command, const Bytes& frame,
                               const std::vector<std::string>& fields, const std::string& context) {
  std::string json = std::string("{\"decode\":") + (command ? "\"command\"" : "\"reply\"");
  if (!context.empty()) json += "," + context;
  return json + ",\"frame\":" + Json_Bytes(frame) + ",\"fields\":" + Json_Strings(fields) + "}";
}
