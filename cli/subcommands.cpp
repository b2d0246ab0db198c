#include "subcommands.h"

#include <algorithm>
#include <iostream>

#include "help_topics.h"
#include "messages.h"

namespace {

// One row of the table. No string may be null: Form and Subcommand_Usage_Text read the first
// character of arguments and details to see whether there is anything to print, so a row with
// nothing to say holds "".
struct Subcommand {
  const char* name;
  const char* arguments;
  const char* summary;
  const char* details;  // the arguments, one a line, for help SUBCOMMAND
  const char* example;
  Outcome (*run)(Host&, const Words&);
  // False makes Run_Subcommand refuse the row when from_script is set. Session runs its steps with
  // from_script set too, so a row used as a session step needs true here.
  bool in_scripts;
};

const Subcommand kSubcommands[] = {
    {"find-target", "P1 P2 P3 P4 P5 P6 P7 P8 [DATA...]", "Find_Target: look for a target",
     "  P1      sent as is (the simulated module picks the P1-th target in its field)\n"
     "  P2      0: left out; otherwise its low 4 bits are sent, marked present\n"
     "  P3 P4   P3 0: left out; otherwise P4's low 4 bits are sent, marked present\n"
     "  P5      sent as is\n"
     "  P6 P7   the low 4 bits of each, sent in one byte (P7 in the high half)\n"
     "  P8      its low 4 bits are sent\n"
     "  DATA    at most 204 bytes\n",
     "nfcinit find-target 0 0 0 0 0 0 0 0", &Find_Target_Command, true},
    {"dep", "MODE P1 P2 [DATA...]", "DEP_REQ: exchange data with the target",
     "  MODE    0 sends command code 03, any other value code 04\n"
     "  P1 P2   sent as is\n"
     "  DATA    at most 208 bytes\n",
     "nfcinit dep 0 0x11 0x22 aa bb cc", &Dep_Command, true},
    {"dsl", "", "DSL_REQ: deselect the target", "", "nfcinit dsl", &Dsl_Command, true},
    {"wup", "", "WUP_REQ: wake the target", "", "nfcinit wup", &Wup_Command, true},
    {"rls", "P1 P2", "RLS_REQ: release the target", "  P1 P2   sent as is\n", "nfcinit rls 0 0",
     &Rls_Command, true},
    {"target", "", "Target: query the module about the target; prints the reply copied out", "",
     "nfcinit target", &Target_Command, true},
    {"session", "", "find, query, exchange, deselect, wake, exchange, release",
     "  stops at the first step that does not succeed\n", "nfcinit session --trace",
     &Session_Command, true},
    {"run", "FILE|-|--from-trace TRACE",
     "run one subcommand a line from FILE or standard input, or a recorded trace again",
     "  FILE    a script: one subcommand a line, without nfcinit and options;\n"
     "          blank lines and # comments are skipped\n"
     "  -       the script comes from standard input\n"
     "  Stops at the first failing line and names it; -k goes on.\n"
     "  --from-trace TRACE   sends the frames of a recorded trace again and\n"
     "          names every reply that differs from the recording\n"
     "  --timing[=xF]        with --from-trace: each send as long after the first\n"
     "          as recorded (x2: twice as long, x0.5: half as long)\n",
     "nfcinit run script.txt", &Run_Command, false},
    {"decode", "[--command|--reply] HEX...", "name the fields of a command or reply frame",
     "  HEX     the frame, 1 to 255 bytes; byte 1 20 or 21 reads as a command,\n"
     "          anything else as a reply\n"
     "  --command, --reply   read it as told\n",
     "nfcinit decode 08 21 03 11 22 aa bb cc", &Decode_Command, true},
    {"check", "[--32-bit|--64-bit]", "say what would be used, and what keeps it from working",
     "  Which nfcinit.dll and ANTINTERFACE.DLL would be loaded and from where,\n"
     "  what each is (32 or 64 bits, version, exports), what stands behind the\n"
     "  tracing ANTINTERFACE.DLL, and whether NFCINIT_SIM, NFCINIT_ANTENNA,\n"
     "  NFCINIT_REAL_ANTENNA and NFCINIT_TRACE_FILE are good.  It calls no\n"
     "  operation, so no frame is sent.  Exits with 0 when everything is\n"
     "  usable, else with 4.\n"
     "  In a 64-bit host's folder (nfcinit64.dll beside nfcinit.exe, or named\n"
     "  with --dll) it checks nfcinit64.dll, its helper nfcinit-bridge32.exe,\n"
     "  the nfcinit.dll and ANTINTERFACE.DLL the helper loads, and starts the\n"
     "  helper to see it answer.\n"
     "  --32-bit, --64-bit   check the folder as that host's, whatever is there\n",
     "nfcinit check", &Check_Command, false},
    {"trace", "NAME TRACE ...",
     "convert, measure, redact or follow a recorded trace (sends nothing)",
     "  NAME is one of these:\n"
     "  pcapng TRACE OUT   a pcapng capture of TRACE for Wireshark, one packet a\n"
     "          record (decoded by devtools/wireshark/nfcinit.lua)\n"
     "  stats TRACE [--gap DURATION] [--json]   per operation: calls, failures,\n"
     "          statuses, reply times (min, p50, p99, max) and bytes; the span and\n"
     "          the gaps over DURATION (default 1s; e.g. 250ms, 800us)\n"
     "  redact TRACE OUT   TRACE with target identifiers, the host's and the real\n"
     "          library's paths and the pid replaced by placeholders\n"
     "  json TRACE [OUT]   one JSON object a line for each line a reader reads,\n"
     "          records with their fields, bytes, decoded frame and notes\n"
     "  from-json JSON [OUT]   those lines back as a trace that reads the same\n"
     "  follow [--new] TRACE [--json]   the records of a trace that is still being\n"
     "          written, as they come (--new: only those from now on) until Ctrl-C\n"
     "  TRACE, JSON and OUT may be - for standard input and output (not for\n"
     "  follow); OUT defaults to standard output for json and from-json.\n",
     "nfcinit trace pcapng session.trace session.pcapng", &Trace_Command, false},
    {"help", "[SUBCOMMAND|TOPIC]", "show this text, one subcommand's, or a topic's", "",
     "nfcinit help dep", &Help_Command, true},
    {"version", "", "show the version of nfcinit (and of nfcinit.dll on Windows)", "",
     "nfcinit version", &Version_Command, true},
};

// Matches the whole name, case included: "dep" is found, "DEP" and "de" are not. The pointer leads
// into the constant table, so it stays good for the whole run; callers must check for null.
const Subcommand* Find_Subcommand(const std::string& name) {
  for (const Subcommand& subcommand : kSubcommands)
    if (name == subcommand.name) return &subcommand;
  return nullptr;
}

// The name with its arguments, as usage lines show it. Without arguments the name stands alone, so
// "dsl" gets no trailing space.
std::string Form(const Subcommand& subcommand) {
  return *subcommand.arguments == '\0' ? std::string(subcommand.name)
                                       : std::string(subcommand.name) + " " + subcommand.arguments;
}

// Shared by the full usage text and by the help of those subcommands that take byte values.
const char kValues[] =
    "Values are 0 to 255, in decimal (17) or hex (0x11).  DATA and HEX are bytes\n"
    "in hex, each two digits, written as aa bb cc, aabbcc, 0xaa 0xbb 0xcc or\n"
    "aa:bb:cc.\n";

}  // namespace

std::string Usage_Text() {
  std::string text =
      "usage: nfcinit [OPTIONS] SUBCOMMAND [ARGUMENTS]\n"
      "\n"
      "subcommands:\n";
  for (const Subcommand& subcommand : kSubcommands) {
    std::string form = Form(subcommand);
    form.resize(std::max<std::size_t>(form.size() + 1, 46), ' ');
    text += "  " + form + subcommand.summary + "\n";
  }
  text += "\nhelp topics (nfcinit help TOPIC):\n" + Help_Topics_Listing();
  text += std::string("\n") + kValues +
          "\n"
          "options (anywhere on the line):\n"
          "  --trace             print every frame both ways with its fields\n"
          "  --json              print one JSON object a line for each operation\n"
          "  --handle N          the handle passed to the antenna interface (default 0)\n"
          "  -k, --keep-going    run: go on after a failing line\n"
          "  --help, -h          this text; after a subcommand, that subcommand's\n"
          "  --version           the version of nfcinit (and of nfcinit.dll)\n";
  if (Loads_Dll()) text += "  --dll PATH          load this nfcinit.dll instead of the one found\n";
  text +=
      "\n"
      "exit codes: 0 success, 1 module status, 2 failed transfer, 3 usage error,\n"
      "            4 nfcinit.dll or ANTINTERFACE.DLL cannot be used (or check found\n"
      "            a problem),\n"
      "            5 standard output could not be written\n"
      "\n"
      "Each nfcinit process talks to a module of its own: chain operations with\n"
      "run or session.  The simulated module reads its settings from NFCINIT_SIM,\n"
      "e.g. NFCINIT_SIM=\"targets=a1b2c3d4,0102030405; reply=none@2\" nfcinit session\n"
      "(nfcinit help settings lists them).\n"
      "\n"
      "In Wireshark's extcap folder nfcinit is a capture interface: Wireshark's\n"
      "--extcap-interfaces, --extcap-dlts, --extcap-config and --capture calls\n"
      "stream the tracer's trace file to it as it grows (docs/tracer.md).\n";
  return text;
}

// Puts together the usage line, summary, details, value notes and example, leaving out the parts
// that do not apply. Help_Command passes on words it has not checked, so this is where a word that
// is neither topic nor subcommand is refused.
std::string Subcommand_Usage_Text(const std::string& name) {
  const Subcommand* subcommand = Find_Subcommand(name);
  if (subcommand == nullptr)
    throw Usage_Error("help: unknown subcommand " + Shown(name) +
                      "; run nfcinit help for the list");
  std::string text =
      "usage: nfcinit [OPTIONS] " + Form(*subcommand) + "\n" + subcommand->summary + "\n";
  if (*subcommand->details != '\0') text += std::string("\n") + subcommand->details;
  const std::string arguments = subcommand->arguments;
  // Decides by the placeholder names in the arguments text: find-target, dep and rls match on P1
  // and decode on HEX, while dsl or run match neither. A new row that takes byte values needs one
  // of these names to get the notes.
  if (arguments.find("P1") != std::string::npos || arguments.find("HEX") != std::string::npos)
    text += std::string("\n") + kValues;
  text += std::string("\nexample: ") + subcommand->example + "\n";
  return text;
}

Words Subcommand_Names() {
  Words names;
  for (const Subcommand& subcommand : kSubcommands) names.emplace_back(subcommand.name);
  return names;
}

// The host goes unused, but the parameter has to stay: the table holds functions of this one
// signature.
Outcome Help_Command(Host& /*host*/, const Words& words) {
  // help trace stats: trace's own text, which covers each of its subcommands.
  const Words names = Trace_Subcommand_Names();
  // Has to come before the argument check, which allows a single argument, while "help trace
  // stats" has two. "help trace" with some other second word is left to that check.
  if (words.size() == 3 && words[1] == "trace" &&
      std::find(names.begin(), names.end(), words[2]) != names.end()) {
    std::cout << Subcommand_Usage_Text("trace");
    return Outcome::kSuccess;
  }
  Expect_Arguments(words, 0, 1, "[SUBCOMMAND|TOPIC]");
  if (words.size() == 1) {
    std::cout << Usage_Text();
  } else {
    // Topics come first, so a topic with the same name as a subcommand would hide that
    // subcommand's help. An empty text stands for "no such topic".
    const std::string topic = Help_Topic_Text(words[1]);
    std::cout << (topic.empty() ? Subcommand_Usage_Text(words[1]) : topic);
  }
  return Outcome::kSuccess;
}

namespace {

// The options a subcommand keeps among its words are its own.
void Check_Subcommand_Options(const Words& words) {
  for (const std::string& word : words) {
    if (words[0] != "decode" && (word == "--command" || word == "--reply"))
      throw Usage_Error(word + " only applies to decode");
    const bool trace = words[0] == "trace" && words.size() >= 2;
    const bool gap = word == "--gap" || word.compare(0, 6, "--gap=") == 0;
    if (gap && (!trace || words[1] != "stats"))
      throw Usage_Error("--gap only applies to trace stats");
    if (word == "--new" && (!trace || words[1] != "follow"))
      throw Usage_Error("--new only applies to trace follow");
    const bool timing = word == "--timing" || word.compare(0, 9, "--timing=") == 0;
    if (timing && (words[0] != "run" || words.size() < 2 || words[1] != "--from-trace"))
      throw Usage_Error("--timing only applies to run --from-trace");
    if ((word == "--32-bit" || word == "--64-bit") && words[0] != "check")
      throw Usage_Error(word + " only applies to check");
  }
}

}  // namespace

Outcome Run_Subcommand(Host& host, const Words& words, bool from_script) {
  const Subcommand* subcommand = Find_Subcommand(words[0]);
  if (subcommand != nullptr) {
    if (from_script && !subcommand->in_scripts)
      throw Usage_Error(words[0] + ": cannot be used in a script; list its lines in this one");
    Check_Subcommand_Options(words);
    return subcommand->run(host, words);
  }
  throw Usage_Error("unknown subcommand " + Shown(words[0]) + "; run nfcinit help for the list");
}
