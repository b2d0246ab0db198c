#include "json_reader.h"

#include "messages.h"

namespace {

class Json_Parser {
 public:
  explicit Json_Parser(std::string_view text) : text_(text) {}

  std::string Parse(Json_Value* value) {
    Skip_Space();
    if (!Value(value, 0)) return error_;
    Skip_Space();
    if (at_ < text_.size()) (void)Fail("more after the value");
    return error_;
  }

 private:
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = "byte " + std::to_string(at_ + 1) + ": " + what;
    return false;
  }

  bool At_End() const { return at_ >= text_.size(); }
  char Peek() const { return At_End() ? '\0' : text_[at_]; }

  void Skip_Space() {
    while (!At_End() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
      ++at_;
  }

  bool Word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return Fail("not a JSON value");
    at_ += word.size();
    return true;
  }

  bool Value(Json_Value* value, std::size_t depth) {
    if (depth > kMaxJsonDepth)
      return Fail("nested more than " + std::to_string(kMaxJsonDepth) + " deep");
    switch (Peek()) {
      case '{':
        return Object(value, depth);
      case '[':
        return Array(value, depth);
      case '"':
        value->kind = Json_Value::Kind::kString;
        return String(&value->text);
      case 't':
        value->kind = Json_Value::Kind::kBoolean;
        value->boolean = true;
        return Word("true");
      case 'f':
        value->kind = Json_Value::Kind::kBoolean;
        return Word("false");
      case 'n':
        value->kind = Json_Value::Kind::kNull;
        return Word("null");
      default:
        return Number(value);
    }
  }

  bool Object(Json_Value* value, std::size_t depth) {
    value->kind = Json_Value::Kind::kObject;
    ++at_;
    Skip_Space();
    if (Peek() == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      Skip_Space();
      if (Peek() != '"') return Fail("expected a member's name in double quotes");
      std::string name;
      if (!String(&name)) return false;
      if (value->Member(name) != nullptr) return Fail("\"" + Escaped(name) + "\" given twice");
      Skip_Space();
      if (Peek() != ':') return Fail("expected ':' after a member's name");
      ++at_;
      Skip_Space();
      value->members.emplace_back(std::move(name), Json_Value());
      if (!Value(&value->members.back().second, depth + 1)) return false;
      Skip_Space();
      if (Peek() == '}') {
        ++at_;
        return true;
      }
      if (Peek() != ',') return Fail("expected ',' or '}'");
      ++at_;
    }
  }

  bool Array(Json_Value* value, std::size_t depth) {
    value->kind = Json_Value::Kind::kArray;
    ++at_;
    Skip_Space();
    if (Peek() == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      Skip_Space();
      value->items.emplace_back();
      if (!Value(&value->items.back(), depth + 1)) return false;
      Skip_Space();
      if (Peek() == ']') {
        ++at_;
        return true;
      }
      if (Peek() != ',') return Fail("expected ',' or ']'");
      ++at_;
    }
  }

  static bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

  bool Digits() {
    if (!Is_Digit(Peek())) return false;
    while (Is_Digit(Peek())) ++at_;
    return true;
  }

  bool Number(Json_Value* value) {
    const std::size_t start = at_;
    if (Peek() == '-') ++at_;
    if (Peek() == '0') {
      ++at_;
    } else if (!Digits()) {
      at_ = start;
      return Fail("not a JSON value");
    }
    if (Peek() == '.') {
      ++at_;
      if (!Digits()) return Fail("expected digits after '.'");
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!Digits()) return Fail("expected digits in the exponent");
    }
    value->kind = Json_Value::Kind::kNumber;
    value->text = std::string(text_.substr(start, at_ - start));
    return true;
  }

  bool Hex4(unsigned int* code) {
    if (text_.size() - at_ < 4) return Fail("expected four hex digits after \\u");
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      const unsigned int digit = c >= '0' && c <= '9'   ? static_cast<unsigned int>(c - '0')
                                 : c >= 'a' && c <= 'f' ? static_cast<unsigned int>(c - 'a' + 10)
                                 : c >= 'A' && c <= 'F' ? static_cast<unsigned int>(c - 'A' + 10)
                                                        : 16U;
      if (digit == 16) return Fail("expected four hex digits after \\u");
      *code = *code << 4 | digit;
    }
    return true;
  }

  static void Put_Utf8(unsigned int code, std::string* out) {
    const auto Byte = [out](unsigned int byte) { out->push_back(static_cast<char>(byte)); };
    if (code < 0x80) {
      Byte(code);
    } else if (code < 0x800) {
      Byte(0xC0 | code >> 6);
      Byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      Byte(0xE0 | code >> 12);
      Byte(0x80 | (code >> 6 & 0x3F));
      Byte(0x80 | (code & 0x3F));
    } else {
      Byte(0xF0 | code >> 18);
      Byte(0x80 | (code >> 12 & 0x3F));
      Byte(0x80 | (code >> 6 & 0x3F));
      Byte(0x80 | (code & 0x3F));
    }
  }

  // \uXXXX, with a surrogate pair made one code point.
  bool Unicode_Escape(std::string* out) {
    unsigned int code = 0;
    if (!Hex4(&code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
      const std::size_t pair = at_;
      at_ += 2;
      unsigned int low = 0;
      if (!Hex4(&low)) return false;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        Put_Utf8(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00), out);
        return true;
      }
      at_ = pair;
    }
    if (code >= 0xDC80 && code <= 0xDCFF) {
      out->push_back(static_cast<char>(code - 0xDC00));
      return true;
    }
    if (code >= 0xD800 && code <= 0xDFFF)
      return Fail("a lone surrogate other than \\udc80 to \\udcff (a byte that is not UTF-8)");
    Put_Utf8(code, out);
    return true;
  }

  bool String(std::string* out) {
    ++at_;
    for (;;) {
      if (At_End()) return Fail("a string without its closing double quote");
      const char c = text_[at_];
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (byte < 0x20) return Fail("a control character in a string; write it as \\u00XX");
      if (c != '\\') {
        const std::size_t length = Utf8_Length(text_, at_);
        if (length == 0) return Fail("a byte that is not UTF-8");
        out->append(text_.substr(at_, length));
        at_ += length;
        continue;
      }
      ++at_;
      const char escape = Peek();
      ++at_;
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out->push_back(escape);
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'u':
          if (!Unicode_Escape(out)) return false;
          break;
        default:
          --at_;
          return Fail("an unknown escape in a string");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

const Json_Value* Json_Value::Member(std::string_view name) const {
  for (const auto& member : members)
    if (member.first == name) return &member.second;
  return nullptr;
}

bool Json_Value::Integer(std::int64_t minimum, std::int64_t maximum, std::int64_t* value) const {
  if (kind != Kind::kNumber || text.find_first_of(".eE") != std::string::npos) return false;
  const bool negative = text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  if (digits.size() > 18) return false;
  std::int64_t number = 0;
  for (const char c : digits) number = number * 10 + (c - '0');
  if (negative) number = -number;
  if (number < minimum || number > maximum) return false;
  *value = number;
  return true;
}

std::string Parse_Json(std::string_view text, Json_Value* value) {
  *value = Json_Value();
  return Json_Parser(text).Parse(value);
}
