/*
 * Plays a text script of frames against Ant_Send and Ant_Recv and collects every mismatch as a
 * message. Each non-blank line is parsed into a Line, then either sent (>>>) or received and
 * compared (<<<). Lines run in order on the same handle, so a reply line has to follow the command
 * it answers. A line that fails to parse is reported and skipped, and the rest still run. An empty
 * result means the script held.
 */
#include "frame_script.h"

#include <algorithm>
#include <sstream>

#include "../cases/test_hex.h"
#include "antinterface.h"

namespace {

constexpr int kWait = 500;

struct Line {
  std::string direction;  // ">>>" or "<<<"
  bool none = false;
  Bytes bytes;
  bool sent_given = false;
  int sent = 0;
  unsigned int maximum = 255;
  bool returns_given = false;
  int returns = 0;
};

// Returns an empty string on success. The direction is checked last, so a bad word later in the
// line is reported first.
std::string Parse_Line(const std::string& text, Line* line) {
  std::istringstream words(text);
  words >> line->direction;
  for (std::string word; words >> word;) {
    // The colon must stand alone between spaces. "<<< 03 07 : max 2 : returns -1" gives two bytes,
    // a maximum of 2 and an expected result of -1.
    if (word == ":") {
      std::string option;
      words >> option;
      if (option == "sent") {
        words >> line->sent;
        line->sent_given = true;
      } else if (option == "max") {
        words >> line->maximum;
      } else if (option == "returns") {
        words >> line->returns;
        line->returns_given = true;
      } else {
        return "unknown option " + option;
      }
      if (!words) return "no value after " + option;
    } else if (word == "none") {
      line->none = true;
    } else if (!Parse_Test_Hex(word, &line->bytes)) {
      return "not hex: " + word;
    }
  }
  if (line->direction != ">>>" && line->direction != "<<<") return "no >>> or <<<";
  return "";
}

}  // namespace

std::vector<std::string> Run_Frame_Script(const std::string& script) {
  std::vector<std::string> failures;
  std::istringstream lines(script);
  int number = 0;
  for (std::string text; std::getline(lines, text);) {
    ++number;
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    const std::string where = "script line " + std::to_string(number) + " (" + text + "): ";
    Line line;
    const std::string error = Parse_Line(text, &line);
    if (!error.empty()) {
      failures.push_back(where + error);
      continue;
    }
    if (line.direction == ">>>") {
      const int expected = line.sent_given ? line.sent : static_cast<int>(line.bytes.size());
      const int sent =
          Ant_Send(7, static_cast<unsigned int>(line.bytes.size()), line.bytes.data(), kWait);
      if (sent != expected)
        failures.push_back(where + "Ant_Send returned " + std::to_string(sent) + ", expected " +
                           std::to_string(expected));
      continue;
    }
    unsigned char buffer[256];
    // With the default maximum of 255, at least one 0xEE stays behind a reply that keeps to its
    // limit.
    for (unsigned char& byte : buffer) byte = 0xEE;
    const int received = Ant_Recv(7, line.maximum, buffer, kWait);
    // Any negative result counts as no reply; zero doesn't.
    if (line.none) {
      if (received >= 0)
        failures.push_back(where + "expected no reply, got " +
                           Hex_Bytes(buffer, static_cast<std::size_t>(received)));
      continue;
    }
    if (received < 0) {
      failures.push_back(where + "no reply (Ant_Recv returned " + std::to_string(received) + ")");
      continue;
    }
    if (line.returns_given && received != line.returns)
      failures.push_back(where + "Ant_Recv returned " + std::to_string(received) + ", expected " +
                         std::to_string(line.returns));
    // A result that is not a count leaves only the script to say how much
    // was written.
    const std::size_t written =
        line.returns_given ? line.bytes.size() : static_cast<std::size_t>(received);
    // Capped at the buffer's size, since the count comes from the call under test.
    const Bytes reply(buffer, buffer + std::min<std::size_t>(written, sizeof buffer));
    if (reply != line.bytes)
      failures.push_back(where + "reply\n  expected " + Hex_Bytes(line.bytes) + "\n  actual   " +
                         Hex_Bytes(reply));
    // Looks at the first byte after the reply, which exists only if the reply didn't fill the
    // buffer.
    if (written < sizeof buffer && buffer[written] != 0xEE)
      failures.push_back(where + "Ant_Recv wrote past the " + std::to_string(written) +
                         " bytes of its reply");
  }
  return failures;
}
