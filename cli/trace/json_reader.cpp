#include "json_reader.h"

#include "messages.h"

namespace {

// Reads a value without recursion: the containers open at the moment are
// a stack, so that nesting costs memory only, and is bounded.
class Json_Parser {
 public:
  Json_Parser(std::string_view text, std::vector<Json_Node>* nodes) : text_(text), nodes_(nodes) {}

  std::string Parse() {
    Skip_Space();
    std::size_t root = 0;
    if (!Begin_Value(&root)) return error_;
    while (!open_.empty()) {
      if (!Next_In_Container()) return error_;
    }
    Skip_Space();
    if (at_ < text_.size()) (void)Fail("more after the value");
    return error_;
  }

 private:
  struct Open_Container {
    std::size_t node;
    bool has_items;
  };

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

  std::size_t New_Node(Json_Node::Kind kind) {
    nodes_->emplace_back();
    nodes_->back().kind = kind;
    return nodes_->size() - 1;
  }

  // The value that starts here, as a new node; a container is opened, its
  // contents read by Next_In_Container.
  bool Begin_Value(std::size_t* index) {
    const char first = Peek();
    if (first == '{' || first == '[') {
      if (open_.size() >= kMaxJsonDepth)
        return Fail("nested more than " + std::to_string(kMaxJsonDepth) + " deep");
      *index = New_Node(first == '{' ? Json_Node::Kind::kObject : Json_Node::Kind::kArray);
      ++at_;
      open_.push_back({*index, false});
      return true;
    }
    if (first == '"') {
      *index = New_Node(Json_Node::Kind::kString);
      std::string text;
      if (!String(&text)) return false;
      (*nodes_)[*index].text = std::move(text);
      return true;
    }
    if (first == 't' || first == 'f') {
      *index = New_Node(Json_Node::Kind::kBoolean);
      (*nodes_)[*index].boolean = first == 't';
      return Word(first == 't' ? "true" : "false");
    }
    if (first == 'n') {
      *index = New_Node(Json_Node::Kind::kNull);
      return Word("null");
    }
    *index = New_Node(Json_Node::Kind::kNumber);
    return Number(&(*nodes_)[*index].text);
  }

  // The next member or item of the innermost open container, or its end.
  bool Next_In_Container() {
    Open_Container& open = open_.back();
    const std::size_t container = open.node;
    const bool object = (*nodes_)[container].kind == Json_Node::Kind::kObject;
    const char close = object ? '}' : ']';
    Skip_Space();
    if (Peek() == close) {
      ++at_;
      open_.pop_back();
      return true;
    }
    if (open.has_items) {
      if (Peek() != ',') return Fail(object ? "expected ',' or '}'" : "expected ',' or ']'");
      ++at_;
      Skip_Space();
    }
    open.has_items = true;
    std::string name;
    if (object && !Member_Name(container, &name)) return false;
    std::size_t child = 0;
    if (!Begin_Value(&child)) return false;
    if (object)
      (*nodes_)[container].members.emplace_back(std::move(name), child);
    else
      (*nodes_)[container].items.push_back(child);
    return true;
  }

  // "name": of an object's next member.
  bool Member_Name(std::size_t object, std::string* name) {
    if (Peek() != '"') return Fail("expected a member's name in double quotes");
    if (!String(name)) return false;
    for (const auto& member : (*nodes_)[object].members)
      if (member.first == *name) return Fail("\"" + Escaped(*name) + "\" given twice");
    Skip_Space();
    if (Peek() != ':') return Fail("expected ':' after a member's name");
    ++at_;
    Skip_Space();
    return true;
  }

  static bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

  bool Digits() {
    if (!Is_Digit(Peek())) return false;
    while (Is_Digit(Peek())) ++at_;
    return true;
  }

  bool Number(std::string* text) {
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
    *text = std::string(text_.substr(start, at_ - start));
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
  std::vector<Json_Node>* nodes_;
  std::vector<Open_Container> open_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

const Json_Node* Json_Document::Member(const Json_Node& object, std::string_view name) const {
  for (const auto& member : object.members)
    if (member.first == name) return &nodes_[member.second];
  return nullptr;
}

bool Json_Node::Integer(std::int64_t minimum, std::int64_t maximum, std::int64_t* value) const {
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

std::string Json_Document::Parse(std::string_view text) {
  nodes_.clear();
  return Json_Parser(text, &nodes_).Parse();
}
