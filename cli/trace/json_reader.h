// A JSON reader for the JSON nfcinit reads back (trace from-json): one
// value from a text, strictly as RFC 8259 writes it (UTF-8, no trailing
// commas, no comments), nested at most kMaxJsonDepth deep, no name twice
// in an object.  Strings come back as bytes: escapes made UTF-8, except a
// lone \udc80 to \udcff, which is the byte 80 to ff that Json_String
// (json.h) wrote so because it was no part of UTF-8.
#ifndef NFCINIT_CLI_TRACE_JSON_READER_H
#define NFCINIT_CLI_TRACE_JSON_READER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum : std::size_t { kMaxJsonDepth = 32 };

// One value of a document; an object's members and an array's items are
// other nodes of the same document, by their index.
struct Json_Node {
  enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's bytes; a number as written
  std::vector<std::pair<std::string, std::size_t>> members;  // in their order
  std::vector<std::size_t> items;

  // A number written as an integer (no fraction, no exponent) from
  // minimum to maximum.
  bool Integer(std::int64_t minimum, std::int64_t maximum, std::int64_t* value) const;
};

class Json_Document {
 public:
  // "" or what is wrong, and at which byte (from 1): "byte 12: expected ':'".
  std::string Parse(std::string_view text);

  const Json_Node& Root() const { return nodes_.front(); }
  // The member called name of an object; null when there is none.
  const Json_Node* Member(const Json_Node& object, std::string_view name) const;
  const Json_Node& Item(const Json_Node& array, std::size_t at) const {
    return nodes_[array.items[at]];
  }

 private:
  std::vector<Json_Node> nodes_;
};

#endif
