#include "subcommands.h"

#include <algorithm>
#include <iostream>

namespace {

struct Subcommand {
  const char* name;
  const char* arguments;
  const char* summary;
  Outcome (*run)(Host&, const Words&);
  bool in_scripts;
};

const Subcommand kSubcommands[] = {
    {"find-target", "P1 P2 P3 P4 P5 P6 P7 P8 [DATA...]", "Find_Target: look for a target",
     &Find_Target_Command, true},
    {"dep", "MODE P1 P2 [DATA...]", "DEP_REQ: exchange data with the target", &Dep_Command, true},
    {"dsl", "", "DSL_REQ: deselect the target", &Dsl_Command, true},
    {"wup", "", "WUP_REQ: wake the target", &Wup_Command, true},
    {"rls", "P1 P2", "RLS_REQ: release the target", &Rls_Command, true},
    {"target", "", "Target: query the module about the target", &Target_Command, true},
    {"session", "", "find, query, exchange, deselect, wake, exchange, release", &Session_Command,
     true},
    {"run", "FILE|-", "run one subcommand a line from FILE or standard input", &Run_Command, false},
    {"run", "--from-trace TRACE", "send the frames of a recorded trace again", &Run_Command, false},
    {"decode", "[--command|--reply] HEX...", "name the fields of a command or reply frame",
     &Decode_Command, true},
    {"help", "", "show this text", &Help_Command, true},
};

}  // namespace

std::string Usage_Text() {
  std::string text =
      "usage: nfcinit [OPTIONS] SUBCOMMAND [ARGUMENTS]\n"
      "\n"
      "subcommands:\n";
  for (const Subcommand& subcommand : kSubcommands) {
    std::string form = std::string(subcommand.name) + " " + subcommand.arguments;
    form.resize(std::max<std::size_t>(form.size() + 1, 46), ' ');
    text += "  " + form + subcommand.summary + "\n";
  }
  text +=
      "\n"
      "Values are 0 to 255, in decimal (17) or hex (0x11); DATA is hex byte pairs\n"
      "(aa bb cc or aabbcc), at most 204 bytes for find-target and 208 for dep.\n"
      "\n"
      "options (anywhere on the line):\n"
      "  --trace             print every frame both ways with its fields\n"
      "  --handle N          the handle passed to the antenna interface (default 0)\n"
      "  -k, --keep-going    run: go on after a failing line\n";
  if (Loads_Dll()) text += "  --dll PATH          load this nfcinit.dll instead of the one found\n";
  text +=
      "\n"
      "exit codes: 0 success, 1 module status, 2 failed transfer, 3 usage error,\n"
      "            4 nfcinit.dll or ANTINTERFACE.DLL cannot be used\n"
      "\n"
      "Each nfcinit process talks to a module of its own: chain operations with\n"
      "run or session.  The simulated module reads its settings from NFCINIT_SIM,\n"
      "e.g. NFCINIT_SIM=\"targets=a1b2c3d4,0102030405; reply=none@2\" nfcinit session\n";
  return text;
}

Outcome Help_Command(Host& /*host*/, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  std::cout << Usage_Text();
  return Outcome::kSuccess;
}

Outcome Run_Subcommand(Host& host, const Words& words, bool from_script) {
  for (const Subcommand& subcommand : kSubcommands) {
    if (words[0] != subcommand.name) continue;
    if (from_script && !subcommand.in_scripts)
      throw Usage_Error(words[0] + ": cannot be used in a script; list its lines in this one");
    if (words[0] != "decode") {
      for (const std::string& word : words)
        if (word == "--command" || word == "--reply")
          throw Usage_Error(word + " only applies to decode");
    }
    return subcommand.run(host, words);
  }
  throw Usage_Error("unknown subcommand \"" + words[0] + "\"; run nfcinit help for the list");
}
