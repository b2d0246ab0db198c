// nfcinit run as a user runs it: each subcommand, its exit code, and the
// one line of each error message.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace {

struct Cli_Case {
  const char* name;
  std::vector<std::string> arguments;
  const char* settings;  // NFCINIT_SIM; null leaves it unset
  std::string input;     // standard input
  int exit_code;
  std::vector<std::string> out;  // must appear in standard output, in this order
  std::vector<std::string> err;  // must appear in standard error, in this order
  int err_lines;                 // how many lines standard error holds
  std::string absent = {};       // must not appear in standard output
};

// n bytes 00 01 02 ... as one hex word.
std::string Fill(int count) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < count; ++i) {
    hex += digits[(i >> 4) & 0x0F];
    hex += digits[i & 0x0F];
  }
  return hex;
}

const char kAllOperations[] = R"(find-target 0 0 0 0 0 0 0 0 01 02
target
dep 0 0x11 0x22 aa bb cc
dsl
wup
dep 1 0 0 dd
rls 0 0
)";

const std::vector<Cli_Case> kCases = {
    // Each operation
    {"FindTargetFindsTheTarget",
     {"find-target", "0", "0", "0", "0", "0", "0", "0", "0"},
     nullptr,
     "",
     0,
     {"Find_Target: success (0)\n"},
     {},
     0},
    {"FindTargetTakesDecimalHexAndData",
     {"--trace", "find-target", "1", "0x12", "128", "0xA7", "0x55", "60", "0x25", "246", "aa",
      "bbcc"},
     "targets=0102,a1b2c3",
     "",
     0,
     {">>> 0c 21 02 01 12 17 55 5c 06 aa bb cc\n", "found target 1, identifier (3): a1 b2 c3\n",
      "Find_Target: success (0)\n"},
     {},
     0},
    {"FindTargetInAnEmptyFieldGetsTheModulesStatus",
     {"find-target", "0", "0", "0", "0", "0", "0", "0", "0"},
     "targets=none",
     "",
     1,
     {"Find_Target: module status 0x21 (33), in the simulated module: no target in the field\n"},
     {},
     0},
    {"DepWithoutATargetGetsTheModulesStatus",
     {"dep", "0", "0", "0", "aa"},
     nullptr,
     "",
     1,
     {"DEP_REQ: module status 0x22 (34), in the simulated module: no active target"},
     {},
     0},
    {"DslAlone", {"dsl"}, nullptr, "", 1, {"DSL_REQ: module status 0x22 (34)"}, {}, 0},
    {"WupAlone", {"wup"}, nullptr, "", 1, {"WUP_REQ: module status 0x22 (34)"}, {}, 0},
    {"RlsAlone", {"rls", "1", "2"}, nullptr, "", 1, {"RLS_REQ: module status 0x22 (34)"}, {}, 0},
    {"TargetAlone", {"target"}, nullptr, "", 1, {"Target: module status 0x22 (34)"}, {}, 0},
    {"EveryOperationInOneScript",
     {"run", "-"},
     nullptr,
     kAllOperations,
     0,
     {"Find_Target: success (0)\n", "Target: success (0)\n",
      "reply (19): 13 00 00 00 01 04 a1 b2 c3 d4 00 00 00 00 00 00 02 01 02\n",
      "DEP_REQ: success (0)\n", "DSL_REQ: success (0)\n", "WUP_REQ: success (0)\n",
      "DEP_REQ: success (0)\n", "RLS_REQ: success (0)\n"},
     {},
     0},
    {"TheTraceShowsEachFrameBothWays",
     {"--trace", "run", "-"},
     nullptr,
     kAllOperations,
     0,
     {">>> 08 21 03 11 22 aa bb cc\n", "<<< 06 03 00 aa bb cc\n", ">>> 06 21 04 00 00 dd\n",
      "<<< 04 04 00 dd\n", ">>> 05 21 08 00 00\n", "<<< 03 08 00\n"},
     {},
     0},
    {"TheLargestDataFitsTheFrame",
     {"--trace", "find-target", "0", "0", "0", "0", "0", "0", "0", "0", Fill(204)},
     nullptr,
     "",
     0,
     {">>> d5 21 02 ", "Find_Target: success (0)"},
     {},
     0},
    {"TheLargestDepDataFitsTheFrame",
     {"--trace", "dep", "0", "0", "0", Fill(208)},
     nullptr,
     "",
     1,
     {">>> d5 21 03 00 00 00 01 02 ", "data (208)"},
     {},
     0},
    {"AHandleMayBeNegativeOrHex",
     {"--handle", "-5", "--handle=0xfffffffb", "dsl"},
     nullptr,
     "",
     1,
     {"DSL_REQ: module status 0x22"},
     {},
     0},

    // The session
    {"SessionSucceeds",
     {"session"},
     nullptr,
     "",
     0,
     {"session: find a target\n", "Find_Target: success (0)\n", "session: release it\n",
      "RLS_REQ: success (0)\n", "session: all 7 steps succeeded\n"},
     {},
     0,
     ">>>"},
    {"SessionStopsAtALostReply",
     {"session"},
     "reply=none@3",
     "",
     2,
     {"Target: success (0)\n", "DEP_REQ: failed transfer (-1)"},
     {"nfcinit: session stopped at step 3 of 7 (exchange data (mode 0))\n"},
     1,
     "DSL_REQ: "},
    {"SessionStopsWithoutATarget",
     {"session"},
     "targets=none",
     "",
     1,
     {"Find_Target: module status 0x21 (33)"},
     {"session stopped at step 1 of 7"},
     1},
    {"AShortReplyIsAFailedTransfer",
     {"session"},
     "reply=short@2",
     "",
     2,
     {"Target: failed transfer (-1)"},
     {"stopped at step 2 of 7"},
     1},
    {"AShortSendIsAFailedTransfer",
     {"dsl"},
     "send=short",
     "",
     2,
     {"DSL_REQ: failed transfer (-1)"},
     {},
     0},
    {"AReplyPastTheWaitIsAFailedTransfer",
     {"dsl"},
     "delay=600",
     "",
     2,
     {"DSL_REQ: failed transfer (-1)"},
     {},
     0},
    {"ABadSettingIsNamedAndTheTransferFails",
     {"session"},
     "targets=xyz",
     "",
     2,
     {"Find_Target: failed transfer (-1)"},
     {"nfcinit simulator: bad NFCINIT_SIM setting: targets: \"xyz\" is not an identifier",
      "every transfer fails until it is fixed\n", "session stopped at step 1"},
     2},

    // Scripts
    {"RunStopsAtTheFirstFailureAndNamesTheLine",
     {"run", "-"},
     nullptr,
     "find-target 0 0 0 0 0 0 0 0\n\n# deselect, then talk to it anyway\ndsl\ndep 0 0 0 aa\nwup\n",
     1,
     {"Find_Target: success (0)\n", "DSL_REQ: success (0)\n", "DEP_REQ: module status 0x23"},
     {"nfcinit: run stopped at standard input line 5 \"dep 0 0 0 aa\": DEP_REQ: module status "
      "0x23 (35)"},
     1,
     "WUP_REQ: "},
    {"RunStopsAtAMalformedLine",
     {"run", "-"},
     nullptr,
     "find-target 0 0 0 0 0 0 0 0\ndep 0 0 0 zz  # oops\nwup\n",
     3,
     {"Find_Target: success (0)\n"},
     {"run stopped at standard input line 2 \"dep 0 0 0 zz\": dep: data \"zz\" is not hex"},
     1,
     "DEP_REQ: "},
    {"RunKeepsGoingWhenTold",
     {"run", "--keep-going", "-"},
     nullptr,
     "dsl\nfind-target 0 0 0 0 0 0 0 0\nfrob\nrls 0 0\n",
     1,
     {"DSL_REQ: module status 0x22", "Find_Target: success (0)\n", "RLS_REQ: success (0)\n"},
     {"standard input line 1 \"dsl\" failed: DSL_REQ: module status 0x22",
      "standard input line 3 \"frob\" failed: unknown subcommand \"frob\"",
      "2 lines of standard input failed, the first at line 1\n"},
     3},
    {"RunTakesWindowsLineEndingsAndSessions",
     {"run", "-"},
     nullptr,
     "find-target 0 0 0 0 0 0 0 0\r\nrls 0 0\r\nsession\r\n",
     0,
     {"RLS_REQ: success (0)\n", "session: all 7 steps succeeded\n"},
     {},
     0},
    {"RunRefusesToNestScripts",
     {"run", "-"},
     nullptr,
     "run other.txt\n",
     3,
     {},
     {"run stopped at standard input line 1 \"run other.txt\": run: cannot be used in a script"},
     1},
    {"RunNeedsAReadableFile",
     {"run", "/nonexistent/script.txt"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: run: cannot read \"/nonexistent/script.txt\"; give a readable file, or - for "
      "standard input\n"},
     1},

    // Decoding
    {"DecodeACommand",
     {"decode", "08 21 03 11 22 aa bb cc"},
     nullptr,
     "",
     0,
     {">>> 08 21 03 11 22 aa bb cc\n", "    DEP_REQ: length 8, group 21, code 03 (mode 0)\n",
      "    p1 11, p2 22\n", "    data (3): aa bb cc\n"},
     {},
     0},
    {"DecodeAReply",
     {"decode", "11", "00", "00", "00", "02", "04", "a1b2c3d4", "000000000000", "00"},
     nullptr,
     "",
     0,
     {"<<< 11 00 00 00 02 04 a1 b2 c3 d4 00 00 00 00 00 00 00\n",
      "    reply to Target: length 17, status 00 (0): success\n",
      "    target 0, deselected, identifier (4): a1 b2 c3 d4\n"},
     {},
     0},
    {"DecodeAsToldEvenIfItLooksOtherwise",
     {"decode", "--reply", "03", "21", "07"},
     nullptr,
     "",
     0,
     {"<<< 03 21 07\n", "reply echoing 21 (no such command)"},
     {},
     0},

    // Help
    {"Help", {"help"}, nullptr, "", 0, {"usage: nfcinit", "session", "exit codes"}, {}, 0},
    {"HelpOption", {"dsl", "--help"}, nullptr, "", 0, {"usage: nfcinit"}, {}, 0},

    // Bad input: one line saying what is wrong and what to do
    {"NoSubcommand", {}, nullptr, "", 3, {}, {"nfcinit: no subcommand given; run nfcinit help"}, 1},
    {"UnknownSubcommand",
     {"frob"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: unknown subcommand \"frob\"; run nfcinit help for the list\n"},
     1},
    {"UnknownOption", {"--frob", "dsl"}, nullptr, "", 3, {}, {"unknown option \"--frob\""}, 1},
    {"MissingArguments",
     {"dep", "0", "0"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: dep: 2 of 3 arguments given; write dep MODE P1 P2 [DATA...]\n"},
     1},
    {"TooManyArguments",
     {"rls", "1", "2", "3"},
     nullptr,
     "",
     3,
     {},
     {"rls: too many arguments; write rls P1 P2\n"},
     1},
    {"NoArgumentsTaken", {"dsl", "1"}, nullptr, "", 3, {}, {"dsl: takes no arguments\n"}, 1},
    {"ValueOutOfRange",
     {"dep", "0", "0", "256"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: dep: P2 \"256\" is out of range; give 0 to 255 (0x00 to 0xff)\n"},
     1},
    {"NegativeValue",
     {"find-target", "0", "0", "0", "0", "-1", "0", "0", "0"},
     nullptr,
     "",
     3,
     {},
     {"find-target: P5 \"-1\" is out of range"},
     1},
    {"HexValueOutOfRange",
     {"rls", "0x100", "0"},
     nullptr,
     "",
     3,
     {},
     {"rls: P1 \"0x100\" is out of range"},
     1},
    {"ValueNotANumber",
     {"rls", "x", "0"},
     nullptr,
     "",
     3,
     {},
     {"rls: P1 \"x\" is not a number; give 0 to 255 in decimal (17) or hex (0x11)\n"},
     1},
    {"HexPrefixWithoutDigits",
     {"dep", "0x", "0", "0"},
     nullptr,
     "",
     3,
     {},
     {"dep: MODE \"0x\" is not a number"},
     1},
    {"DataNotHex",
     {"dep", "0", "0", "0", "aa", "zz"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: dep: data \"zz\" is not hex; write bytes as pairs of hex digits, e.g. aa bb cc\n"},
     1},
    {"DataWithAnOddDigit",
     {"find-target", "0", "0", "0", "0", "0", "0", "0", "0", "abc"},
     nullptr,
     "",
     3,
     {},
     {"find-target: data \"abc\" has an odd number of hex digits"},
     1},
    {"FindTargetDataTooLong",
     {"find-target", "0", "0", "0", "0", "0", "0", "0", "0", Fill(200), Fill(5)},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: find-target: 205 data bytes do not fit the frame; give at most 204\n"},
     1},
    {"DepDataTooLong",
     {"dep", "0", "0", "0", Fill(209)},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: dep: 209 data bytes do not fit the frame; give at most 208\n"},
     1},
    {"HandleOutOfRange",
     {"--handle", "2147483648", "dsl"},
     nullptr,
     "",
     3,
     {},
     {"--handle \"2147483648\" is out of range"},
     1},
    {"HandleWithoutValue",
     {"dsl", "--handle"},
     nullptr,
     "",
     3,
     {},
     {"--handle needs a value; write --handle VALUE\n"},
     1},
    {"KeepGoingOutsideRun",
     {"-k", "dsl"},
     nullptr,
     "",
     3,
     {},
     {"--keep-going only applies to run\n"},
     1},
    {"DllOptionNatively",
     {"--dll", "nfcinit.dll", "dsl"},
     nullptr,
     "",
     3,
     {},
     {"--dll is for nfcinit.exe on Windows\n"},
     1},
    {"DecodeOptionElsewhere",
     {"dsl", "--reply"},
     nullptr,
     "",
     3,
     {},
     {"--reply only applies to decode\n"},
     1},
    {"DecodeBothWays",
     {"decode", "--reply", "--command", "03 07 00"},
     nullptr,
     "",
     3,
     {},
     {"decode: give --command or --reply, not both\n"},
     1},
    {"DecodeNothing", {"decode"}, nullptr, "", 3, {}, {"decode: no frame given"}, 1},
    {"DecodeTooLong",
     {"decode", Fill(200), Fill(56)},
     nullptr,
     "",
     3,
     {},
     {"decode: 256 data bytes do not fit the frame; give at most 255\n"},
     1},
};

void PrintTo(const Cli_Case& test_case, std::ostream* os) { *os << test_case.name; }

Process_Result Run_Nfcinit(const std::vector<std::string>& arguments, const char* settings,
                           const std::string& input) {
  return Run_Process(NFCINIT_PROGRAM, arguments, settings, input);
}

// Each of parts in text, in order; the first one missing, or "".
std::string Missing_In_Order(const std::string& text, const std::vector<std::string>& parts) {
  std::size_t from = 0;
  for (const std::string& part : parts) {
    const std::size_t at = text.find(part, from);
    if (at == std::string::npos) return part;
    from = at + part.size();
  }
  return "";
}

int Line_Count(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

class CliCase : public testing::TestWithParam<Cli_Case> {};

TEST_P(CliCase, Runs) {
  const Cli_Case& c = GetParam();
  const Process_Result result = Run_Nfcinit(c.arguments, c.settings, c.input);
  const std::string printed = "\n--- stdout\n" + result.out + "--- stderr\n" + result.err;
  ASSERT_EQ(result.signal, 0) << "killed by signal " << result.signal << printed;
  EXPECT_EQ(result.exit_code, c.exit_code) << printed;
  EXPECT_EQ(Missing_In_Order(result.out, c.out), "") << "not on stdout" << printed;
  EXPECT_EQ(Missing_In_Order(result.err, c.err), "") << "not on stderr" << printed;
  EXPECT_EQ(Line_Count(result.err), c.err_lines) << printed;
  if (!c.absent.empty()) {
    EXPECT_EQ(result.out.find(c.absent), std::string::npos) << c.absent << printed;
  }
}

INSTANTIATE_TEST_SUITE_P(Nfcinit, CliCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Cli_Case>& info) {
                           return std::string(info.param.name);
                         });

std::string Read_File(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The trace with the values that differ from run to run (the time of each
// transfer and the thread's id) masked.
std::string Masked(const std::string& trace) {
  static const std::regex kVarying(" (t|thread)=[0-9]+");
  return std::regex_replace(trace, kVarying, " $1=*");
}

// The reviewed trace of a whole session; the Windows build checks
// nfcinit.exe against the same file.
TEST(Session, TracesEveryFrameAsExpected) {
  const std::string expected = Read_File(NFCINIT_SESSION_TRACE);
  ASSERT_FALSE(expected.empty()) << NFCINIT_SESSION_TRACE;
  const Process_Result result = Run_Nfcinit({"session", "--trace"}, nullptr, "");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(Masked(result.out), Masked(expected));
  EXPECT_EQ(result.err, "");
}

// The lines of the trace (docs/trace-format.md), as against the host's own.
bool Is_Trace_Line(const std::string& line) {
  for (const char* start : {">>>", "<<<", "    ", "send ", "recv ", "nfcinit-trace "})
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

// Tracing adds the frames and changes nothing else.
TEST(Session, PrintsTheSameResultsWithoutTheTrace) {
  std::istringstream traced(Read_File(NFCINIT_SESSION_TRACE));
  std::string untraced;
  for (std::string line; std::getline(traced, line);)
    if (!Is_Trace_Line(line)) untraced += line + "\n";
  EXPECT_EQ(Run_Nfcinit({"session"}, nullptr, "").out, untraced);
}

TEST(Run, NamesTheFileOfTheFailingLine) {
  const std::string path = testing::TempDir() + "nfcinit_run_test.txt";
  std::ofstream(path) << "find-target 0 0 0 0 0 0 0 0\nwup\n";
  const Process_Result result = Run_Nfcinit({"run", path}, nullptr, "");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "nfcinit: run stopped at " + path +
                            " line 2 \"wup\": WUP_REQ: module status 0x24 (36), in the simulated "
                            "module: target is not deselected\n");
}

}  // namespace
