/*
 * Picks the frames out of trace text: a line must match in its arrow and in every character after
 * it before either output is touched.
 */
#include "trace_frames.h"

namespace {

bool Is_Lower_Hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool Frame_Of_Trace_Line(std::string_view line, bool* sent, Bytes* frame) {
  if (line.size() < 6 || line[3] != ' ') return false;
  const std::string_view direction = line.substr(0, 3);
  if (direction != ">>>" && direction != "<<<") return false;
  // Only "xx xx ... xx": lower-case pairs, one space apart.
  const std::string_view bytes = line.substr(4);
  // n pairs with single spaces between them take 3n - 1 characters: "08 21 03" has 8, and 8 % 3 is
  // 2.
  if (bytes.size() % 3 != 2) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool valid = i % 3 == 2 ? bytes[i] == ' ' : Is_Lower_Hex(bytes[i]);
    if (!valid) return false;
  }
  frame->clear();
  if (Parse_Hex(bytes, frame) != Hex_Error::kNone) return false;
  *sent = direction == ">>>";
  return true;
}
