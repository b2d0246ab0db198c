#include "help_topics.h"

#include <cstdio>
#include <sstream>

#include "settings.h"
#include "status_codes.h"

namespace {

constexpr std::size_t kWidth = 79;

// The tables mark code with backquotes, for the docs; a terminal shows it plain.
std::string Plain(const std::string& text) {
  std::string plain;
  for (const char c : text)
    if (c != '`') plain += c;
  return plain;
}

// text as lines of at most kWidth columns, each starting with indent spaces.
std::string Wrapped(const std::string& text, std::size_t indent) {
  std::istringstream words(Plain(text));
  std::string lines;
  std::string line;
  for (std::string word; words >> word;) {
    if (!line.empty() && indent + line.size() + 1 + word.size() > kWidth) {
      lines += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines += std::string(indent, ' ') + line + "\n";
  return lines;
}

std::string Settings_Text() {
  std::string text =
      "settings of the simulated module, read from NFCINIT_SIM at the first transfer:\n\n";
  for (const Setting& setting : Settings_Table())
    text += "  " + setting.syntax + "\n" + Wrapped(setting.meaning, 6);
  text += "\n" + Wrapped(kSettingsRules, 0) +
          "\nexample: NFCINIT_SIM=\"targets=a1b2c3d4,0102030405; reply=none@2\" nfcinit session\n";
  return text;
}

std::string Status_Text() {
  std::string text =
      "status codes of the simulated module (byte 2 of its replies), in the order its\n"
      "checks run: each frame gets the first that applies.\n\n";
  for (const Status_Code& status : Status_Codes()) {
    char code[3];
    (void)std::snprintf(code, sizeof code, "%02x", static_cast<unsigned>(status.code));
    text += std::string("  ") + code + "  " + status.meaning + "\n" + Wrapped(status.given_when, 6);
  }
  return text;
}

struct Topic {
  const char* name;
  const char* summary;
  std::string (*text)();
};

const Topic kTopics[] = {
    {"settings", "the simulated module's settings (NFCINIT_SIM)", &Settings_Text},
    {"status", "the simulated module's status codes", &Status_Text},
};

}  // namespace

std::string Help_Topic_Text(const std::string& name) {
  for (const Topic& topic : kTopics)
    if (name == topic.name) return topic.text();
  return "";
}

std::string Help_Topics_Listing() {
  std::string listing;
  for (const Topic& topic : kTopics) {
    std::string name = topic.name;
    name.resize(12, ' ');
    listing += "  " + name + topic.summary + "\n";
  }
  return listing;
}
