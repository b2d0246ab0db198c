// nfcinit run as a user runs it: each subcommand, its exit code, and the
// one line of each error message.  The same table runs against the native
// nfcinit and, built for Windows, against nfcinit.exe with nfcinit.dll.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "nfcinit.h"
#include "nfcinit_under_test.h"

namespace {

// Where a case means something.  Natively nfcinit has the library and the
// simulated module linked in; on Windows nfcinit.exe loads nfcinit.dll, and
// paths have drives and backslashes.
enum class Runs { kEverywhere, kNativeOnly, kWindowsOnly };

#ifdef _WIN32
// Cases_Of_This_Build compares each row's runs with this, so rows marked native only are left out
// of the Windows build.
constexpr Runs kThisBuild = Runs::kWindowsOnly;
// Wine's drive Z: is the Linux root, so this is Linux's /dev/full: every
// write to it fails for want of space.
const char kFullDevice[] = "Z:\\dev\\full";
// Wine's C runtime takes a folder for a file in fstat, so nfcinit.exe
// finds out only as it reads.
const char kFolderAsInputRefused[] = "nfcinit: run: cannot read standard input: Invalid argument";
#else
constexpr Runs kThisBuild = Runs::kNativeOnly;
// A Linux device on which each write fails for want of space; it plays the full disk in the rows
// that expect exit code 5.
const char kFullDevice[] = "/dev/full";
// The two builds word this refusal differently, so the shared row in kCases takes its text from
// this constant and can run in both.
const char kFolderAsInputRefused[] = "nfcinit: run: standard input is a folder, not a script";
#endif

// One row of the table: what nfcinit is given and what must come out. The rows of kCases fill the
// members by position, so their order is part of the table. A new member needs a default and a
// place at the end, or the values of existing rows shift into the wrong members. Rows leave out
// the trailing members they don't need.
struct Cli_Case {
  // Also becomes the last part of the GoogleTest name, so it must be unique among the rows of a
  // build and hold nothing but letters, digits and underscores.
  const char* name;
  std::vector<std::string> arguments;
  const char* settings;  // NFCINIT_SIM; null leaves it unset
  std::string input;     // standard input
  int exit_code;
  // These are parts, not the whole output, and other text may stand between them. Each is searched
  // for behind the end of the one before, so a text listed twice must appear twice, as DEP_REQ's
  // success does in EveryOperationInOneScript. An empty list demands nothing.
  std::vector<std::string> out;  // must appear in standard output, in this order
  std::vector<std::string> err;  // must appear in standard error, in this order
  // With 0 here an unexpected message still fails the row, although an empty err list by itself
  // would let it pass.
  int err_lines;                 // how many lines standard error holds
  // Mostly shows that a later step did not run, such as DSL_REQ after a session that stopped at
  // step 3. Empty means no check, because the empty string is found in every text.
  std::string absent = {};       // must not appear in standard output
  // Rows use this to put a folder in the place of standard input, or the full device in that of
  // standard output; the default changes nothing in the rows that leave it out.
  Process_Options options = {};
  // Stands behind the members with defaults, so a wrapper function sets it and the row need not
  // spell out the members in between.
  Runs runs = Runs::kEverywhere;  // set by Native_Only and Windows_Only
  bool out_empty = false;         // standard output must be empty; set by Printing_Nothing
};

// Takes the row by value and returns the changed copy, so it can wrap a row right inside the
// initializer of kCases.
Cli_Case Native_Only(Cli_Case test_case) {
  test_case.runs = Runs::kNativeOnly;
  return test_case;
}

// For behaviour that needs Windows paths, such as a folder name that ends in a backslash.
Cli_Case Windows_Only(Cli_Case test_case) {
  test_case.runs = Runs::kWindowsOnly;
  return test_case;
}

// An empty out list cannot say that nothing may be printed, so such a row sets this flag and the
// test compares the whole of standard output with an empty string.
Cli_Case Printing_Nothing(Cli_Case test_case) {
  test_case.out_empty = true;
  return test_case;
}

// A line no terminal can show whole: NUL, escape and carriage return, and
// a word of a million bytes (a script line holds up to 1 MiB).
const std::string kNulLine("dsl\0garbage\n", 12);
// RunShowsAHugeBadLineCut puts this between "dep 0 0 0 " and a z. The line is then 10 + 1000000 +
// 1 = 1000011 bytes long and its data word 1000001, the two numbers its expected message holds.
const std::string kHugeWord(1000000, 'a');
// A comment line of exactly the most a script line holds, before its LF.
const std::string kLongestComment = "#" + std::string(1048575, 'a') + "\n";

// n bytes 00 01 02 ... as one hex word.
std::string Fill(int count) {
  // Each byte gives two digits, high half first, so Fill(3) is 000102; after ff the values start
  // again at 00, as the masks keep just the low eight bits. Fill(204) for find-target and
  // Fill(208) for dep both make a frame of 213 bytes, d5 hex: the first has 9 bytes before its
  // data, the second 5.
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < count; ++i) {
    hex += digits[(i >> 4) & 0x0F];
    hex += digits[i & 0x0F];
  }
  return hex;
}

// text with CR LF line ends.
std::string With_Carriage_Returns(const std::string& text) {
  // Turns "a\nb\n" into "a\r\nb\r\n". The text must have plain LF ends, since one that already has
  // CR LF would get a second carriage return.
  std::string lines;
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

// The order matters to the simulated module. find-target comes first, as the other operations get
// status 22 without an active target. wup stands between dsl and the second dep, because a dep to
// a deselected target gets status 23. The data bytes 01 02 come back at the end of Target's reply,
// which makes it 19 bytes long instead of 17.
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
    {"ABadSettingIsAUsageErrorBeforeAnyTransfer",
     {"session"},
     "targets=xyz",
     "",
     3,
     {},
     {"nfcinit: bad NFCINIT_SIM setting: targets: \"xyz\" is not an identifier; give 1 to 10 "
      "bytes in hex",
      "; fix it, or unset NFCINIT_SIM\n"},
     1,
     "Find_Target"},
    {"ABadSettingStopsAScriptInOneLine",
     {"-k", "run", "-"},
     "send=often",
     "dsl\nwup\n",
     3,
     {},
     {"nfcinit: bad NFCINIT_SIM setting: send: \"often\""},
     1,
     "REQ"},
    Printing_Nothing({"ABadSettingStopsAnOperation",
                      {"dsl"},
                      "send=often",
                      "",
                      3,
                      {},
                      {"nfcinit: bad NFCINIT_SIM setting: send: \"often\""},
                      1}),

    // Scripts
    {"RunStopsAtTheFirstFailureAndNamesTheLine",
     {"run", "-"},
     nullptr,
     "find-target 0 0 0 0 0 0 0 0\n\n# deselect, then talk to it anyway\ndsl\ndep 0 0 0 aa\nwup\n",
     1,
     {"Find_Target: success (0)\n", "DSL_REQ: success (0)\n", "DEP_REQ: module status 0x23"},
     {"nfcinit: run stopped at standard input line 5 \"dep 0 0 0 aa\" (module status, exit 1)\n"},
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
     {"nfcinit: standard input line 1 \"dsl\" failed (module status, exit 1)\n",
      "nfcinit: standard input line 3 \"frob\" failed: unknown subcommand \"frob\"",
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
     {"nfcinit: run: cannot read \"/nonexistent/script.txt\": No such file or directory; give a "
      "script file, or - for standard input\n"},
     1},
    {"RunRefusesAFolder",
     {"run", "."},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: run: \".\" is a folder, not a script; give a script file, or - for standard "
      "input\n"},
     1},
    {"RunRefusesAFolderAsStandardInput",
     {"run", "-"},
     nullptr,
     "",
     3,
     {},
     {kFolderAsInputRefused, "; give a script file, or - for standard input\n"},
     1,
     {},
     {"."}},
    Windows_Only({"RunRefusesAFolderEndingInABackslash",
                  {"run", ".\\"},
                  nullptr,
                  "",
                  3,
                  {},
                  {"nfcinit: run: \".\\\" is a folder, not a script; give a script file"},
                  1}),
    Printing_Nothing({"RunRefusesALineWithANulByte",
                      {"run", "-"},
                      nullptr,
                      kNulLine,
                      3,
                      {},
                      {"nfcinit: run stopped at standard input line 1 \"dsl\\0garbage\": a NUL "
                       "byte at column 4; a script is text, one subcommand a line\n"},
                      1}),
    // Standard input is read as bytes, as a file is: on Windows a Ctrl-Z
    // byte does not end it.
    {"RunTakesCtrlZForAByte",
     {"run", "-"},
     nullptr,
     "find-target 0 0 0 0 0 0 0 0\n\x1a\nrls 0 0\n",
     3,
     {"Find_Target: success (0)\n"},
     {"nfcinit: run stopped at standard input line 2 \"\\x1a\": unknown subcommand \"\\x1a\""},
     1,
     "RLS_REQ"},
    {"RunSkipsAByteOrderMark",
     {"run", "-"},
     nullptr,
     "\xEF\xBB\xBF"
     "find-target 0 0 0 0 0 0 0 0\n",
     0,
     {"Find_Target: success (0)\n"},
     {},
     0},
    {"RunShowsAHugeBadLineCut",
     {"run", "-"},
     nullptr,
     "dep 0 0 0 " + kHugeWord + "z\n",
     3,
     {},
     {"nfcinit: run stopped at standard input line 1 \"dep 0 0 0 aaaaaaaaaaaaaaaaaaaaaa...\" "
      "(1000011 bytes): dep: data \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\" (1000001 bytes) is "
      "not hex"},
     1},
    {"RunTakesALineOfTheMostItHolds",
     {"run", "-"},
     nullptr,
     kLongestComment + "find-target 0 0 0 0 0 0 0 0\n",
     0,
     {"Find_Target: success (0)\n"},
     {},
     0},
    // One byte more is refused, and nothing after it is read or run.
    {"RunRefusesALongerLine",
     {"run", "--keep-going", "-"},
     nullptr,
     "find-target 0 0 0 0 0 0 0 0\n#a" + kLongestComment + "rls 0 0\n",
     3,
     {"Find_Target: success (0)\n"},
     {"nfcinit: run: standard input line 2 is longer than 1048576 bytes, the most a script line "
      "holds; a script is one subcommand a line\n"},
     1,
     "RLS_REQ"},
    // Bytes of no UTF-8 sequence are escaped like control bytes; UTF-8
    // stays as it is.  A cut never splits a sequence.
    {"BytesThatAreNotUtf8AreEscaped",
     {"run", "-"},
     nullptr,
     "caf\xe9 \x80\xc0\xaf\xed\xa0\x80 \xc3\xa9t\xc3\xa9 \xe2\x82\xac\n",
     3,
     {},
     {"nfcinit: run stopped at standard input line 1 \"caf\\xe9 \\x80\\xc0\\xaf\\xed\\xa0\\x80 "
      "\xc3\xa9t\xc3\xa9 \xe2\x82\xac\": unknown subcommand \"caf\\xe9\"; run nfcinit help for "
      "the list\n"},
     1},
    {"ACutStopsBeforeASequence",
     {"run", "-"},
     nullptr,
     "dep 0 0 0 " + std::string(21, 'a') + "\xe2\x82\xac" + std::string(20, 'a') + "\n",
     3,
     {},
     {"nfcinit: run stopped at standard input line 1 \"dep 0 0 0 aaaaaaaaaaaaaaaaaaaaa...\" (54 "
      "bytes)"},
     1},
    // ... and bytes that start none are each a byte of their own.
    {"ACutAmongBytesThatAreNotUtf8",
     {"run", "-"},
     nullptr,
     "dep 0 0 0 zz" + std::string(18, ' ') + std::string(15, '\x80') + "\n",
     3,
     {},
     {"nfcinit: run stopped at standard input line 1 \"dep 0 0 0 zz" + std::string(18, ' ') +
      "\\x80\\x80...\" (45 bytes): dep: data \"zz\" is not hex"},
     1},
    Native_Only({"RunFromTraceOfAFolder",
                 {"run", "--from-trace", "."},
                 nullptr,
                 "",
                 3,
                 {},
                 {"nfcinit: run --from-trace: . line 1: cannot be read (Is a directory)\n"},
                 1}),
    {"RunWithoutAScript",
     {"run"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: run: no arguments given, 1 argument needed; write run FILE|-\n"},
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

    // Traces: converted, measured, redacted; the trace from standard input
    {"TraceWithoutASubcommand",
     {"trace"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: trace: no subcommand given; write trace pcapng, trace stats, trace redact, trace "
      "json, trace from-json or trace follow\n"},
     1},
    {"TraceWithAnUnknownSubcommand",
     {"trace", "frob", "x"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: trace: unknown subcommand \"frob\"; write trace pcapng"},
     1},
    {"TracePcapngNeedsItsOutput",
     {"trace", "pcapng", "-"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: trace pcapng: 1 argument given, 2 arguments needed; write trace pcapng TRACE "
      "OUT\n"},
     1},
    {"TraceStatsNeedsAReadableTrace",
     {"trace", "stats", "/nonexistent/session.trace"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: trace stats: cannot read \"/nonexistent/session.trace\": No such file or "
      "directory; give a recorded trace, or - for standard input\n"},
     1},
    {"TraceStatsRefusesAFolder",
     {"trace", "stats", "."},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: trace stats: \".\" is a folder, not a trace"},
     1},
    {"TraceStatsNamesTheMalformedLine",
     {"trace", "stats", "-"},
     nullptr,
     "nfcinit-trace 1\nsend t=0\n",
     3,
     {},
     {"nfcinit: trace stats: standard input line 2: expected thread=... as field 2; give a "
      "recorded trace\n"},
     1},
    Printing_Nothing({"TraceRedactRefusesTextThatIsNoTrace",
                      {"trace", "redact", "-", "-"},
                      nullptr,
                      "DSL_REQ: success (0)\n",
                      3,
                      {},
                      {"nfcinit: trace redact: standard input holds no trace: no \"nfcinit-trace "
                       "1\" line; give a recorded trace\n"},
                      1}),
    {"TraceStatsTakesTheGapToReport",
     {"trace", "stats", "-", "--gap=25us"},
     nullptr,
     Read_File(NFCINIT_SESSION_TRACE),
     0,
     {"standard input: 1 session, 14 records, span 89 us\n", "Find_Target       1      0      1",
      "gaps over 25 us: 1, 36 us in all; the longest:\n  36 us before line 8\n"},
     {},
     0},
    {"TraceStatsRefusesAGapWithoutUnit",
     {"trace", "stats", "-", "--gap", "5"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: trace stats: --gap \"5\" is not a duration; give a whole number and s, ms or us, "
      "e.g. --gap 250ms\n"},
     1},
    {"GapOnlyAppliesToTraceStats",
     {"trace", "redact", "-", "-", "--gap", "1s"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: --gap only applies to trace stats\n"},
     1},
    // As the tracer writes it, in CR LF: each line keeps its ending (on
    // Windows, every line of standard output must end so).
    {"TraceRedactWritesToStandardOutput",
     {"trace", "redact", "-", "-"},
     nullptr,
     With_Carriage_Returns(Read_File(NFCINIT_SESSION_TRACE)),
     0,
     {"<<< 09 02 00 00 04 00 00 00 01", "    found target 0, identifier (4): 00 00 00 01"},
     {"nfcinit: trace redact: replaced 1 identifier (2 places), 0 host paths, 0 real-library "
      "paths, 0 pids; nothing else changed\n"},
     1,
     "a1 b2 c3 d4"},
    // trace - would read the rest of the script as its trace.
    {"TraceIsNoScriptLine",
     {"run", "-"},
     nullptr,
     "trace stats -\nnfcinit-trace 1\n",
     3,
     {},
     {"run stopped at standard input line 1 \"trace stats -\": trace: cannot be used in a "
      "script"},
     1},
    {"TracePcapngToAFullDisk",
     {"trace", "pcapng", "-", kFullDevice},
     nullptr,
     Read_File(NFCINIT_SESSION_TRACE),
     5,
     {},
     {"nfcinit: trace pcapng: cannot write \"", "\": No space left on device\n"},
     1},

    // Help
    {"Help", {"help"}, nullptr, "", 0, {"usage: nfcinit", "session", "exit codes"}, {}, 0},
    {"HelpOption", {"--help"}, nullptr, "", 0, {"usage: nfcinit", "exit codes"}, {}, 0},
    {"HelpOfASubcommand",
     {"help", "dep"},
     nullptr,
     "",
     0,
     {"usage: nfcinit [OPTIONS] dep MODE P1 P2 [DATA...]\n", "MODE    0 sends command code 03",
      "DATA    at most 208 bytes\n", "Values are 0 to 255",
      "example: nfcinit dep 0 0x11 0x22 aa bb cc\n"},
     {},
     0,
     "exit codes"},
    {"HelpOfATraceSubcommandIsTraces",
     {"help", "trace", "stats"},
     nullptr,
     "",
     0,
     {"usage: nfcinit [OPTIONS] trace NAME TRACE ...\n", "  stats TRACE [--gap DURATION] [--json]",
      "example: nfcinit trace pcapng session.trace session.pcapng\n"},
     {},
     0},
    {"HelpOfAnUnknownTraceSubcommand",
     {"help", "trace", "frob"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: help: too many arguments; write help [SUBCOMMAND|TOPIC]\n"},
     1},
    {"HelpOptionAfterASubcommand",
     {"find-target", "--help"},
     nullptr,
     "",
     0,
     {"usage: nfcinit [OPTIONS] find-target P1 P2 P3 P4 P5 P6 P7 P8 [DATA...]\n",
      "DATA    at most 204 bytes\n", "example: nfcinit find-target 0 0 0 0 0 0 0 0\n"},
     {},
     0,
     "Find_Target: success"},
    // The simulated module's tables, as plain text (the docs mark code with backquotes).
    {"HelpOfTheSettings",
     {"help", "settings"},
     nullptr,
     "",
     0,
     {"settings of the simulated module", "  targets=ID,ID,... or targets=none\n",
      "  replay=FILE\n", "may end in @N"},
     {},
     0,
     "`"},
    {"HelpOfTheStatusCodes",
     {"help", "status"},
     nullptr,
     "",
     0,
     {"  00  success\n", "  22  no active target (Find_Target first)\n",
      "      anything but Find_Target before a target is found"},
     {},
     0,
     "`"},
    {"HelpListsTheTopics",
     {"help"},
     nullptr,
     "",
     0,
     {"help topics", "  settings ", "  status "},
     {},
     0},
    {"HelpOptionOfASubcommandWithoutData",
     {"rls", "--help"},
     nullptr,
     "",
     0,
     {"usage: nfcinit [OPTIONS] rls P1 P2\n", "\n\n  P1 P2   sent as is\n",
      "example: nfcinit rls 0 0\n"},
     {},
     0,
     "exit codes"},
    {"HelpOfAnUnknownSubcommand",
     {"help", "frob"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: help: unknown subcommand \"frob\"; run nfcinit help for the list\n"},
     1},
    // nfcinit.exe's version names the DLL it loaded (tests/cli/WineSession.cmake).
    Native_Only({"VersionOption",
                 {"--version"},
                 nullptr,
                 "",
                 0,
                 {"nfcinit " NFCINIT_VERSION_STRING " (library and simulated module built in)\n"},
                 {},
                 0}),
    Native_Only({"VersionSubcommand",
                 {"version"},
                 nullptr,
                 "",
                 0,
                 {"nfcinit " NFCINIT_VERSION_STRING " ("},
                 {},
                 0}),
    {"VersionTakesNoArguments",
     {"version", "1"},
     nullptr,
     "",
     3,
     {},
     {"version: takes no arguments"},
     1},

    // check: the settings everywhere (natively nothing else), 4 and the
    // first problem when bad; the DLLs on Windows (WineSession.cmake)
    Native_Only({"CheckSaysWhatIsBuiltIn",
                 {"check"},
                 nullptr,
                 "",
                 0,
                 {"the library and the simulated module are built in", "NFCINIT_SIM: not set",
                  "\ncheck: everything above is usable\n"},
                 {},
                 0}),
    {"CheckNamesABadSetting",
     {"check"},
     "send=often",
     "",
     4,
     {"  problem: bad NFCINIT_SIM setting: send: \"often\"", "\ncheck: 1 problem above\n"},
     {"nfcinit: check: bad NFCINIT_SIM setting: send: \"often\" is not a send fault"},
     1},
    {"CheckNamesAMissingRecording",
     {"check"},
     "replay=/nonexistent/session.trace",
     "",
     4,
     {},
     {"nfcinit: check: NFCINIT_SIM: replay=/nonexistent/session.trace: no such file; name a "
      "recorded trace, or unset NFCINIT_SIM\n"},
     1},
    {"CheckNamesAFolderAsRecording",
     {"check"},
     "replay=/",
     "",
     4,
     {},
     {"nfcinit: check: NFCINIT_SIM: replay=/ is a folder"},
     1},
    {"CheckTakesARecording",
     {"check"},
     "replay=" NFCINIT_SESSION_TRACE,
     "",
     0,
     {"good; the module answers from " NFCINIT_SESSION_TRACE "\n"},
     {},
     0},
    {"CheckTakesOnlyTheHostsBits",
     {"check", "now"},
     nullptr,
     "",
     3,
     {},
     {"check: \"now\" is not an argument of check; give --32-bit or --64-bit, or nothing\n"},
     1},
    {"CheckTakesOneArgument",
     {"check", "--32-bit", "--64-bit"},
     nullptr,
     "",
     3,
     {},
     {"check: too many arguments; write check [--32-bit|--64-bit]\n"},
     1},
    Native_Only({"CheckOfABitnessNeedsTheDlls",
                 {"check", "--64-bit"},
                 nullptr,
                 "",
                 3,
                 {},
                 {"check: --64-bit: this nfcinit has the library built in; it is for nfcinit.exe "
                  "on Windows\n"},
                 1}),
    {"BitnessOnlyAppliesToCheck",
     {"dsl", "--64-bit"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: --64-bit only applies to check\n"},
     1},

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
     {"nfcinit: dep: 2 arguments given, at least 3 arguments needed; write dep MODE P1 P2 "
      "[DATA...]\n"},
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
    {"JsonAndTraceTogether",
     {"--json", "--trace", "dsl"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: --json and --trace both write to standard output; give one of them\n"},
     1},
    {"KeepGoingOutsideRun",
     {"-k", "dsl"},
     nullptr,
     "",
     3,
     {},
     {"--keep-going only applies to run\n"},
     1},
    Native_Only({"DllOptionNatively",
                 {"--dll", "nfcinit.dll", "dsl"},
                 nullptr,
                 "",
                 3,
                 {},
                 {"--dll is for nfcinit.exe on Windows\n"},
                 1}),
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
    Printing_Nothing(
        {"DecodeAnEmptyWord", {"decode", ""}, nullptr, "", 3, {}, {"decode: no frame given"}, 1}),
    {"DecodeCountsOneByte",
     {"decode", "03"},
     nullptr,
     "",
     0,
     {"length byte says 3 but there is 1 byte\n"},
     {},
     0},

    // What the user wrote, shown escaped and cut
    {"ControlBytesAreEscaped",
     {"\x1b[31mfrob\r"},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: unknown subcommand \"\\x1b[31mfrob\\r\"; run nfcinit help for the list\n"},
     1},
    // A carriage return inside a line parts words; it ends none.
    {"ControlBytesOfAScriptLineAreEscaped",
     {"run", "-"},
     nullptr,
     "\x1b[31mfrob\rx\n",
     3,
     {},
     {"nfcinit: run stopped at standard input line 1 \"\\x1b[31mfrob\\rx\": unknown subcommand "
      "\"\\x1b[31mfrob\"; run nfcinit help for the list\n"},
     1},
    // Nearly as long as a Windows command line can be (32767 characters).
    {"AHugeArgumentIsCut",
     {"dep", "0", "0", std::string(30000, '9')},
     nullptr,
     "",
     3,
     {},
     {"nfcinit: dep: P2 \"99999999999999999999999999999999...\" (30000 bytes) is out of range"},
     1},

    // Output that cannot be written
    {"HelpToAFullDevice",
     {"help"},
     nullptr,
     "",
     5,
     {},
     {"nfcinit: cannot write to standard output: No space left on device\n"},
     1,
     {},
     {nullptr, kFullDevice}},
    {"AResultToAFullDevice",
     {"find-target", "0", "0", "0", "0", "0", "0", "0", "0"},
     nullptr,
     "",
     5,
     {},
     {"nfcinit: cannot write to standard output: No space left on device\n"},
     1,
     {},
     {nullptr, kFullDevice}},
    {"AScriptToAFullDevice",
     {"run", "-"},
     nullptr,
     kAllOperations,
     5,
     {},
     {"nfcinit: cannot write to standard output: No space left on device\n"},
     1,
     {},
     {nullptr, kFullDevice}},
    // The trace subcommands write to standard output themselves: still one
    // line, with the reason.
    {"TracePcapngToAFullStandardOutput",
     {"trace", "pcapng", "-", "-"},
     nullptr,
     Read_File(NFCINIT_SESSION_TRACE),
     5,
     {},
     {"nfcinit: cannot write to standard output: No space left on device\n"},
     1,
     {},
     {nullptr, kFullDevice}},
    {"TraceRedactToAFullStandardOutput",
     {"trace", "redact", "-", "-"},
     nullptr,
     Read_File(NFCINIT_SESSION_TRACE),
     5,
     {},
     {"nfcinit: cannot write to standard output: No space left on device\n"},
     1,
     {},
     {nullptr, kFullDevice}},
    {"TraceStatsToAFullDevice",
     {"trace", "stats", "-"},
     nullptr,
     Read_File(NFCINIT_SESSION_TRACE),
     5,
     {},
     {"nfcinit: cannot write to standard output: No space left on device\n"},
     1,
     {},
     {nullptr, kFullDevice}},
    {"DecodeTooLong",
     {"decode", Fill(200), Fill(56)},
     nullptr,
     "",
     3,
     {},
     {"decode: 256 data bytes do not fit the frame; give at most 255\n"},
     1},
};

// GoogleTest finds this overload through the type's own namespace and shows the name; without it a
// listing would show the raw bytes of the struct.
void PrintTo(const Cli_Case& test_case, std::ostream* os) { *os << test_case.name; }

// Where standard error breaks the rule of short, printable lines; "".
std::string Unreadable_Error(const std::string& err) {
  // Leaves room for a message that quotes the user's text cut short, but catches one that repeats
  // a huge word whole. The limit counts bytes, so a character of three UTF-8 bytes counts three
  // times.
  constexpr std::size_t kLongestLine = 300;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < err.size(); ++i) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would fall below 0x20
    // in the test for control bytes. As unsigned they are 0x80 or more and pass.
    const auto byte = static_cast<unsigned char>(err[i]);
    if (byte == '\n') {
      // The line feed is the one control byte let through. A carriage return is reported like the
      // others, so line ends must arrive here as plain LF.
      line_start = i + 1;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F)
      return "control byte " + std::to_string(byte) + " at " + std::to_string(i);
    // The difference is the byte's index within its line, so a line of exactly 300 bytes passes
    // and the 301st byte is the first to be reported.
    if (i - line_start >= kLongestLine) return "a line longer than " + std::to_string(kLongestLine);
  }
  return "";
}

// Each of parts in text, in order; the first one missing, or "".
std::string Missing_In_Order(const std::string& text, const std::vector<std::string>& parts) {
  // Marks where the next search begins. For the text "ab ab" and the part ab three times, the
  // parts are found at 0 and 3; the third search starts at 5 and fails, so ab is returned.
  std::size_t from = 0;
  for (const std::string& part : parts) {
    const std::size_t at = text.find(part, from);
    // Returning the part itself lets the caller compare with an empty string, and a failed
    // comparison then prints the very text that is missing.
    if (at == std::string::npos) return part;
    from = at + part.size();
  }
  return "";
}

// Each comparison adds 0 or 1. Text after the last line feed is not counted, so a message that
// lacks its line end makes the count one too low and fails the row.
int Line_Count(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

// The first line of standard error that is not one of nfcinit's own
// messages ("nfcinit: ..."), or "".
std::string Foreign_Error_Line(const std::string& err) {
  // Catches what something other than nfcinit's own error reporting writes to standard error,
  // which lacks the prefix.
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("nfcinit: ", 0) != 0) return line;
  // Reached when each line has the prefix, and also for an empty standard error, where the loop
  // never runs.
  return "";
}

// The filter works before the tests are created, so a row for the other platform does not appear
// in the listing at all, not even as skipped.
std::vector<Cli_Case> Cases_Of_This_Build() {
  std::vector<Cli_Case> cases;
  for (const Cli_Case& test_case : kCases)
    if (test_case.runs == Runs::kEverywhere || test_case.runs == kThisBuild)
      cases.push_back(test_case);
  return cases;
}

// Has no state or setup of its own and serves to tie Cli_Case to TEST_P as the parameter type.
class CliCase : public testing::TestWithParam<Cli_Case> {};

// Runs nfcinit once for the row and then applies two kinds of check: the row's own expectations,
// and rules that hold for all rows, namely that standard error has short printable lines that
// start with nfcinit's prefix. After the first check they are all EXPECT, so one run reports each
// difference.
TEST_P(CliCase, Runs) {
  const Cli_Case& c = GetParam();
  const Process_Result result = Run_Nfcinit(c.arguments, c.settings, c.input, c.options);
  // Built once, because the checks below append it to their messages. It shows at most 4096 bytes
  // of standard output, and neither stream when standard error has 4096 bytes or more, so that a
  // huge input echoed back cannot flood the log.
  const std::string printed =
      result.err.size() < 4096
          ? "\n--- stdout\n" + result.out.substr(0, 4096) + "--- stderr\n" + result.err
          : "\n(output too long to show)";
  // Stops the test here, since the exit code and the output of a process that ended abnormally
  // would add only misleading failures.
  ASSERT_EQ(result.abnormal_end, "") << printed;
  EXPECT_EQ(result.exit_code, c.exit_code) << printed;
  EXPECT_EQ(Missing_In_Order(result.out, c.out), "") << "not on stdout" << printed;
  EXPECT_EQ(Missing_In_Order(result.err, c.err), "") << "not on stderr" << printed;
  EXPECT_EQ(Line_Count(result.err), c.err_lines) << printed;
  EXPECT_EQ(Unreadable_Error(result.err), "") << printed;
  EXPECT_EQ(Foreign_Error_Line(result.err), "") << printed;
  // The guard is needed because find returns 0 for an empty string, which would fail each row that
  // leaves absent out.
  if (!c.absent.empty()) {
    EXPECT_EQ(result.out.find(c.absent), std::string::npos) << c.absent << printed;
  }
  if (c.out_empty) {
    EXPECT_EQ(result.out, "") << printed;
  }
}

INSTANTIATE_TEST_SUITE_P(Nfcinit, CliCase, testing::ValuesIn(Cases_Of_This_Build()),
                         [](const testing::TestParamInfo<Cli_Case>& info) {
                           // Gives names such as Nfcinit/CliCase.Runs/DslAlone in place of a
                           // running number, so that a row keeps its name when others are added
                           // before it.
                           return std::string(info.param.name);
                         });

// The reviewed trace of a whole session: the same from nfcinit and from
// nfcinit.exe with nfcinit.dll.
TEST(Session, TracesEveryFrameAsExpected) {
  const std::string expected = Read_File(NFCINIT_SESSION_TRACE);
  // An empty text means that the recording could not be read or holds nothing; comparing against
  // it would hide that cause behind a long difference.
  ASSERT_FALSE(expected.empty()) << NFCINIT_SESSION_TRACE;
  const Process_Result result = Run_Nfcinit({"session", "--trace"}, nullptr, "");
  EXPECT_EQ(result.exit_code, 0);
  // Masked is applied to both sides, so the parts it replaces cannot make them differ, while the
  // rest of standard output must match the recording as a whole.
  EXPECT_EQ(Masked(result.out), Masked(expected));
  EXPECT_EQ(result.err, "");
}

// Tracing adds the frames and changes nothing else.
TEST(Session, PrintsTheSameResultsWithoutTheTrace) {
  // The expected text is the recording of the test above with its trace taken out by Untraced, so
  // one file serves both tests. Nothing is masked here: the results themselves must be equal to
  // the byte.
  EXPECT_EQ(Run_Nfcinit({"session"}, nullptr, "").out, Untraced(Read_File(NFCINIT_SESSION_TRACE)));
}

// The hex forms people paste, as decode reads them (every subcommand's
// DATA is read the same way): the bytes, or the start of the refusal.
struct Hex_Form {
  // Each element is an argument of its own, so a row can give the same bytes inside one quoted
  // argument or spread over several.
  std::vector<std::string> words;
  // A row fills either this or refusal; the test decides by whether refusal is empty which of the
  // two it checks.
  std::string bytes;    // as ">>> " shows them; "" for a refusal
  std::string refusal;  // after "nfcinit: decode: data "
};

// The rows show three ways to write bytes: plain pairs of digits, 0x before each byte, and colons
// between bytes. Plain pairs and colons may be mixed, as in 08:21 followed by 03. 0x may not be
// mixed with plain pairs, whether the two stand in one argument or in separate ones. A colon must
// part whole single bytes, so 8:21, 08: and 0821:03 are refused.
const Hex_Form kHexForms[] = {
    {{"08 21 03"}, "08 21 03", ""},
    {{"082103"}, "08 21 03", ""},
    {{"08\t2103"}, "08 21 03", ""},
    {{"0x08", "0x21", "0x03"}, "08 21 03", ""},
    {{"0x08 0X21 0xaB"}, "08 21 ab", ""},
    {{"08:21:03"}, "08 21 03", ""},
    {{"08:21", "03", "AA:bb"}, "08 21 03 aa bb", ""},
    {{"0x8", "0x21"}, "", "\"0x8\" has an odd number of hex digits"},
    {{"082"}, "", "\"082\" has an odd number of hex digits"},
    {{"0x0821"}, "", "\"0x0821\" has more than one byte after 0x"},
    {{"0x08", "21"}, "", "\"21\" is written otherwise than the bytes before it"},
    {{"08 0x21"}, "", "\"0x21\" is written otherwise than the bytes before it"},
    {{"0821:03"}, "", "\"0821:03\" does not split into single bytes at its colons"},
    {{"08::21"}, "", "\"08::21\" does not split into single bytes"},
    {{":08"}, "", "\":08\" does not split into single bytes"},
    {{"08:"}, "", "\"08:\" does not split into single bytes"},
    {{"8:21"}, "", "\"8:21\" does not split into single bytes"},
    {{"0x"}, "", "\"0x\" is not hex"},
    {{"0x08:0x21"}, "", "\"0x08:0x21\" is not hex"},
    {{"08,21"}, "", "\"08,21\" is not hex"},
};

TEST(HexForms, ReadAsTheSameBytesOrRefusedWhenAmbiguous) {
  for (const Hex_Form& form : kHexForms) {
    // Naming the direction keeps decode from judging it by the bytes, so the output starts with
    // >>> in each accepted row.
    std::vector<std::string> arguments = {"decode", "--command"};
    // The words go in as they are, without being joined or split, since the rows also test how
    // bytes carry over from one argument to the next.
    arguments.insert(arguments.end(), form.words.begin(), form.words.end());
    const Process_Result result = Run_Nfcinit(arguments, nullptr, "");
    const std::string shown = form.words[0] + (form.words.size() > 1 ? " ..." : "");
    if (form.refusal.empty()) {
      EXPECT_EQ(result.exit_code, 0) << shown << "\n" << result.err;
      // Compares the first line alone, the one that repeats the bytes; decode explains the fields
      // of the frame in the lines below it, and those are tested in kCases.
      EXPECT_EQ(result.out.substr(0, result.out.find('\n')), ">>> " + form.bytes) << shown;
    } else {
      EXPECT_EQ(result.exit_code, 3) << shown;
      // rfind with position 0 looks only at the start of the text, so the result is 0 when the
      // message begins this way. What follows the refusal, such as advice on how to write the
      // bytes, may vary.
      EXPECT_EQ(result.err.rfind("nfcinit: decode: data " + form.refusal, 0), 0u) << shown << "\n"
                                                                                  << result.err;
      // A refused form must print nothing, not even the bytes read before the bad one.
      EXPECT_EQ(result.out, "") << shown;
    }
  }
}

// Identifiers in the simulated module's settings take the same forms.
TEST(HexForms, TargetIdentifiersMayBeWrittenWithColons) {
  // The comma parts identifiers and the colons part bytes. Targets count from 0, so target 1 is
  // A1:b2:c3, and its three bytes are printed in lower case with spaces whatever form the setting
  // used.
  const Process_Result result =
      Run_Nfcinit({"--trace", "find-target", "1", "0", "0", "0", "0", "0", "0", "0"},
                  "targets=01:02,A1:b2:c3", "");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("found target 1, identifier (3): a1 b2 c3\n"), std::string::npos)
      << result.out;
}

// The subcommands that help lists, from its text.
std::vector<std::string> Listed_Subcommands() {
  // The names come from nfcinit's own help, so a subcommand added there is tested below without a
  // change here. The list starts after the line "subcommands:" and goes on as long as lines begin
  // with two spaces.
  std::istringstream help(Run_Nfcinit({"help"}, nullptr, "").out);
  std::vector<std::string> names;
  bool in_list = false;
  for (std::string line; std::getline(help, line);) {
    if (line == "subcommands:") {
      in_list = true;
    } else if (in_list && line.rfind("  ", 0) == 0) {
      // Takes the text from column 2 to the next space: in "  dep MODE" that space is at 5, which
      // gives a length of 3 and the name dep. When no space follows, find returns npos and the
      // rest of the line is taken.
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (in_list) {
      // Stops at the first line that is not indented, so that the indented help topics, such as
      // settings and status, are not taken for subcommands.
      break;
    }
  }
  return names;
}

// Each subcommand has help of its own, and its example is a command line
// nfcinit takes.
TEST(Help, EverySubcommandHasItsOwnHelpWithAnExampleThatRuns) {
  const std::vector<std::string> names = Listed_Subcommands();
  // With an empty list the loop below would check nothing and the test would pass, for example
  // after a change to the heading in the help text.
  ASSERT_FALSE(names.empty());
  // Where the example of run finds its script, and trace's its trace.
  const std::string folder = testing::TempDir();
  // The stream is a temporary, destroyed at the end of the statement, so the file is written and
  // closed before nfcinit opens it. TempDir ends with a separator, which is why the name can
  // simply be appended.
  std::ofstream(folder + "script.txt") << "find-target 0 0 0 0 0 0 0 0\n";
  // Binary mode keeps the recording's bytes as they are; in text mode Windows would turn each LF
  // into CR LF.
  std::ofstream(folder + "session.trace", std::ios::binary) << Read_File(NFCINIT_SESSION_TRACE);
  Process_Options in_folder;
  // The examples name their files without a folder, so the runs must start where those files are.
  // This keeps a pointer into folder, which therefore has to live, unchanged, until the last run
  // is done.
  in_folder.working_folder = folder.c_str();
  for (const std::string& name : names) {
    const Process_Result help = Run_Nfcinit({"help", name}, nullptr, "");
    EXPECT_EQ(help.exit_code, 0) << name;
    // The usage line must open the text and name this very subcommand, so the general help, which
    // starts differently, would not pass.
    EXPECT_EQ(help.out.rfind("usage: nfcinit [OPTIONS] " + name, 0), 0u) << help.out;
    EXPECT_EQ(Run_Nfcinit({name, "--help"}, nullptr, "").out, help.out) << name;
    const std::size_t example = help.out.find("example: nfcinit ");
    // Stops the test when there is no example, because the position found is used for the cuts
    // below.
    ASSERT_NE(example, std::string::npos) << help.out;
    const std::size_t example_end = help.out.find('\n', example);
    // The line feed that ends the example must be the last character of the help, so nothing may
    // follow it.
    EXPECT_EQ(example_end, help.out.size() - 1) << "the example is not the last line\n" << help.out;
    // 17 is the length of "example: nfcinit ", so "example: nfcinit rls 0 0" leaves "rls 0 0",
    // which becomes three arguments. The split is at white space alone, without regard to quotes,
    // so an example must not need quoting.
    std::istringstream words(help.out.substr(example + 17, example_end - example - 17));
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) arguments.push_back(word);
    const Process_Result run = Run_Nfcinit(arguments, nullptr, "", in_folder);
    // Exit code 3 means that the command line itself was refused. Other codes are allowed, since
    // an example such as dsl is well formed and still ends with 1 when no target has been found.
    EXPECT_NE(run.exit_code, 3) << name << ": " << run.err;
    // Holds even for an example that gets a module status, because a single operation reports that
    // on standard output and leaves standard error empty.
    EXPECT_EQ(run.err.find("nfcinit: "), std::string::npos) << name << ": " << run.err;
  }
}

// The path as given: on Windows with its drive and backslashes.  The file
// is written as text, so there with CRLF line ends.
TEST(Run, NamesTheFileOfEachFailingLine) {
  const std::string path = testing::TempDir() + "nfcinit_run_test.txt";
  std::ofstream(path) << "find-target 0 0 0 0 0 0 0 0\nwup\n";
  const Process_Result stopped = Run_Nfcinit({"run", path}, nullptr, "");
  EXPECT_EQ(stopped.exit_code, 1);
  // The whole of standard error is compared, so one message and no more is allowed. The quoted wup
  // must also come without the carriage return that the file's line has on Windows.
  EXPECT_EQ(stopped.err,
            "nfcinit: run stopped at " + path + " line 2 \"wup\" (module status, exit 1)\n");

  // Opening the file again empties it, so the second script replaces the first under the same
  // path. With no target in it both lines fail, which is what the run with -k needs to show two
  // failures.
  std::ofstream(path) << "dsl\nwup\n";
  const Process_Result kept_going = Run_Nfcinit({"-k", "run", path}, nullptr, "");
  EXPECT_EQ(kept_going.exit_code, 1);
  EXPECT_EQ(kept_going.out,
            "DSL_REQ: module status 0x22 (34), in the simulated module: no active target "
            "(Find_Target first)\n"
            "WUP_REQ: module status 0x22 (34), in the simulated module: no active target "
            "(Find_Target first)\n");
  // Each failing line is named as it fails, and a summary with the count and the first such line
  // closes the run.
  EXPECT_EQ(kept_going.err,
            "nfcinit: " + path + " line 1 \"dsl\" failed (module status, exit 1)\n" +
                "nfcinit: " + path + " line 2 \"wup\" failed (module status, exit 1)\n" +
                "nfcinit: run: 2 lines of " + path + " failed, the first at line 1\n");
}

// Each failure once: the result on standard output, the line that led to
// it on standard error.
TEST(Run, KeepGoingNamesEachFailureOnce) {
  // The dsl uses up the first exchange with the module, so @2 takes away the reply to find-target.
  // The script thus fails in three ways: a module status, a failed transfer, and a line that is no
  // subcommand.
  const Process_Result result =
      Run_Nfcinit({"-k", "run", "-"}, "reply=none@2", "dsl\nfind-target 0 0 0 0 0 0 0 0\nfrob 1\n");
  // The three failures would give 1, 2 and 3 by themselves; the run ends with 1, the code of the
  // first.
  EXPECT_EQ(result.exit_code, 1);
  // Two lines for three failures: frob never becomes an operation, so it has no result to print
  // and shows up on standard error alone.
  EXPECT_EQ(result.out,
            "DSL_REQ: module status 0x22 (34), in the simulated module: no active target "
            "(Find_Target first)\n"
            "Find_Target: failed transfer (-1): the frame was not taken whole, no reply came, or "
            "the reply had no status\n");
  // The first two lines name the kind of failure and its exit code but do not repeat the result
  // text from standard output. The third has to carry its whole reason, as it is printed nowhere
  // else.
  EXPECT_EQ(result.err,
            "nfcinit: standard input line 1 \"dsl\" failed (module status, exit 1)\n"
            "nfcinit: standard input line 2 \"find-target 0 0 0 0 0 0 0 0\" failed (failed "
            "transfer, exit 2)\n"
            "nfcinit: standard input line 3 \"frob 1\" failed: unknown subcommand \"frob\"; run "
            "nfcinit help for the list\n"
            "nfcinit: run: 3 lines of standard input failed, the first at line 1\n");
}

}  // namespace
