// Writes the simulated module's tables as docs/simulated-module.md shows
// them, in Markdown, from the tables the module itself uses
// (sim/settings.h, protocol/status_codes.h), and the command and status
// tables as the Wireshark dissector (devtools/wireshark/nfcinit.lua) holds
// them, in Lua.  cmake/GeneratedCopies.cmake puts the output between the
// generated:begin and generated:end lines of those files, and checks that
// the committed files hold it.
//   nfcinit_doc_tables settings|status|commands-lua|status-lua
#include <cstdio>
#include <iostream>
#include <string>

#include "commands.h"
#include "settings.h"
#include "status_codes.h"

namespace {

// A table cell: a '|' would end it.
std::string Cell(const std::string& text) {
  std::string cell;
  for (const char c : text) cell += c == '|' ? std::string("\\|") : std::string(1, c);
  return cell;
}

// "send=refuse or send=short" as `send=refuse` or `send=short`.
std::string Code_Forms(const std::string& syntax) {
  const std::string separator = " or ";
  std::string forms;
  std::size_t start = 0;
  for (std::size_t end; (end = syntax.find(separator, start)) != std::string::npos;
       start = end + separator.size())
    forms += "`" + syntax.substr(start, end - start) + "`" + separator;
  return forms + "`" + syntax.substr(start) + "`";
}

void Print_Settings() {
  std::cout << "| setting | written | meaning |\n|---|---|---|\n";
  for (const Setting& setting : Settings_Table())
    std::cout << "| `" << setting.name << "` | " << Cell(Code_Forms(setting.syntax)) << " | "
              << Cell(setting.meaning) << " |\n";
  std::cout << "\n" << kSettingsRules << "\n";
}

void Print_Status_Codes() {
  std::cout << "| status | meaning | given when |\n|---|---|---|\n";
  for (const Status_Code& status : Status_Codes()) {
    char code[3];
    (void)std::snprintf(code, sizeof code, "%02x", static_cast<unsigned>(status.code));
    std::cout << "| `" << code << "` | " << Cell(status.meaning) << " | " << Cell(status.given_when)
              << " |\n";
  }
}

// Keyed by group and code, as the dissector finds them.
void Print_Commands_Lua() {
  std::cout << "local commands = {\n";
  for (int group = 0; group < 256; ++group) {
    for (int code = 0; code < 256; ++code) {
      const Command_Info* info =
          Find_Command(static_cast<unsigned char>(group), static_cast<unsigned char>(code));
      if (info == nullptr) continue;
      char key[8];
      (void)std::snprintf(key, sizeof key, "0x%02x%02x", group, code);
      std::cout << "  [" << key << "] = {name = \"" << info->name
                << "\", min = " << info->min_length << ", max = " << info->max_length << "},\n";
    }
  }
  std::cout << "}\n";
}

void Print_Status_Lua() {
  std::cout << "local status_meanings = {\n";
  for (const Status_Code& status : Status_Codes()) {
    char code[5];
    (void)std::snprintf(code, sizeof code, "0x%02x", static_cast<unsigned>(status.code));
    std::cout << "  [" << code << "] = \"" << status.meaning << "\",\n";
  }
  std::cout << "}\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::string table = argc == 2 ? argv[1] : "";
  if (table == "settings") {
    Print_Settings();
  } else if (table == "status") {
    Print_Status_Codes();
  } else if (table == "commands-lua") {
    Print_Commands_Lua();
  } else if (table == "status-lua") {
    Print_Status_Lua();
  } else {
    std::cerr << "usage: nfcinit_doc_tables settings|status|commands-lua|status-lua\n";
    return 2;
  }
  return std::cout.flush() ? 0 : 1;
}
