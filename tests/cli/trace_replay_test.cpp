// The recorded session (session.trace) replayed both ways: the simulated
// module answering from it (replay=FILE), and nfcinit run --from-trace
// sending its frames again.  Each departure is one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "nfcinit_under_test.h"

namespace {

// Binary mode keeps each newline a single byte on Windows too, so line numbers and byte limits
// hold there. The stream is a temporary, destroyed at the end of its statement, so the file is
// flushed and closed before another process reads it. A second call with the same name overwrites
// the first file, hence the distinct names the tests build.
std::string Write_File(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The recording with from replaced by to (which must be there).
std::string Edited(const std::string& from, const std::string& to) {
  std::string text = Read_File(NFCINIT_SESSION_TRACE);
  // find gives the first match, so from must be long enough to pick out the one place meant.
  const std::size_t at = text.find(from);
  // An EXPECT, since ASSERT macros need a function that returns void. On a miss the test is marked
  // failed and the recording comes back unedited, which keeps replace from throwing on npos.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Which line of the recording holds text.
int Line_Of(const std::string& recording, const std::string& text) {
  const std::size_t at = recording.find(text);
  return 1 + static_cast<int>(std::count(
                 recording.begin(), recording.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The number of the line that follows text, which ends in a newline.
int Line_After(const std::string& text) {
  // For "nfcinit-trace 1\nsend t=0\n" this is 3. The two-sessions cases use it to find where the
  // second copy of a doubled recording begins.
  return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Empty settings are passed as an empty string rather than a null pointer. The pointer from
// c_str() is good for the whole call, as settings outlives it.
Process_Result Nfcinit(const std::vector<std::string>& arguments, const std::string& settings) {
  return Run_Nfcinit(arguments, settings.c_str(), "");
}

TEST(ReplayedModule, ReproducesTheSessionExactly) {
  const std::string recording = Read_File(NFCINIT_SESSION_TRACE);
  const Process_Result traced =
      Nfcinit({"session", "--trace"}, std::string("replay=") + NFCINIT_SESSION_TRACE);
  EXPECT_EQ(traced.exit_code, 0);
  // Both sides go through Masked, so whatever it blanks out cannot make them differ; the rest must
  // match to the byte.
  EXPECT_EQ(Masked(traced.out), Masked(recording));
  EXPECT_EQ(traced.err, "");
  const Process_Result plain = Nfcinit({"session"}, std::string("replay=") + NFCINIT_SESSION_TRACE);
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.out, Untraced(recording));
}

// One altered recording and how a session replayed from it must end. Standard output is compared
// by its end, standard error as a whole.
struct Replay_Case {
  const char* name;
  std::string recording;
  int exit_code;
  std::string out;  // the end of standard output
  std::string err;  // all of standard error, with PATH for the recording's path
};

// Replaces the first PATH alone, so an expected text may name the path once at most. A text
// without PATH comes back as it is, which lets messages that name no file use the same check.
std::string Replace_Path(std::string text, const std::string& path) {
  const std::size_t at = text.find("PATH");
  return at == std::string::npos ? text : text.replace(at, 4, path);
}

// Builds the altered recordings, then the expectations. Line numbers are computed from the very
// text each case replays, so they stay right when the recording gains or loses lines.
std::vector<Replay_Case> Replay_Cases() {
  // Here the recording is changed, not the session, so the simulator expects 70 and gets the 6f
  // still sent. In 0a 21 03 00 00 68 65 6c 6c 6f that byte is at offset 9 counting from 0, and the
  // data starts at offset 5, hence "data byte 4" and "byte 9".
  const std::string edited =
      Edited(">>> 0a 21 03 00 00 68 65 6c 6c 6f", ">>> 0a 21 03 00 00 68 65 6c 6c 70");
  const std::string recording = Read_File(NFCINIT_SESSION_TRACE);
  // The cut falls just before the label of step 3, so the recording is used up when DEP_REQ is
  // sent. The message then names the last record left, the receive at t=50.
  const std::string truncated =
      recording.substr(0, recording.find("session: exchange data (mode 0)"));
  // The bytes line goes along with the result, because a record with shown=none has none after it.
  const std::string failed_receive =
      Edited("result=3 shown=length\n<<< 03 07 00\n", "result=-1 shown=none\n");
  // A recording with a WUP_REQ after Find_Target, which the session does
  // not make; and one without the session's Target.
  const std::string with_wup = Edited(
      "session: query it\n",
      "send t=40 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> 03 21 09\n"
      "recv t=41 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length\n<<< 03 09 24\n");
  // Joins the text before step 2 to the text from step 3 on. The session still asks for Target,
  // and the next record it meets is DEP_REQ.
  const std::string without_target =
      recording.substr(0, recording.find("session: query it")) +
      recording.substr(recording.find("session: exchange data (mode 0)"));
  // The reply keeps its first two bytes and loses its status. The simulator has followed its
  // recording, so it prints no line of its own, and standard error holds just the line about the
  // stopped session.
  const std::string short_reply = Edited("result=8 shown=length\n<<< 08 03 00 68 65 6c 6c 6f",
                                         "result=2 shown=length\n<<< 02 03");
  const std::string failed_transfer =
      "DEP_REQ: failed transfer (-1): the frame was not taken whole, no reply came, or the reply "
      "had no status\n";
  return {
      {"missed-call", with_wup, 2,
       "Target: failed transfer (-1): the frame was not taken whole, no reply came, or the reply "
       "had no status\n",
       "nfcinit simulator: replay of PATH: missed WUP_REQ recorded at line " +
           std::to_string(Line_Of(with_wup, ">>> 03 21 09")) +
           "\n"
           "nfcinit: session stopped at step 2 of 7 (query it)\n"},
      {"extra-call", without_target, 2,
       "Target: failed transfer (-1): the frame was not taken whole, no reply came, or the reply "
       "had no status\n",
       "nfcinit simulator: replay of PATH line " +
           std::to_string(Line_Of(without_target, ">>> 0a 21 03")) +
           ": extra Target (the recording has DEP_REQ here)\n"
           "nfcinit: session stopped at step 2 of 7 (query it)\n"},
      {"short-reply", short_reply, 2, failed_transfer,
       "nfcinit: session stopped at step 3 of 7 (exchange data (mode 0))\n"},
      {"edited-frame", edited, 2,
       "DEP_REQ: failed transfer (-1): the frame was not taken whole, no reply came, or the reply "
       "had no status\n",
       "nfcinit simulator: replay of PATH line " +
           std::to_string(Line_Of(edited, ">>> 0a 21 03 00 00 68 65 6c 6c 70")) +
           ": DEP_REQ data byte 4: expected 70, got 6f (byte 9)\n"
           "nfcinit: session stopped at step 3 of 7 (exchange data (mode 0))\n"},
      {"truncated", truncated, 2,
       "DEP_REQ: failed transfer (-1): the frame was not taken whole, no reply came, or the reply "
       "had no status\n",
       "nfcinit simulator: replay of PATH line " + std::to_string(Line_Of(truncated, "recv t=50")) +
           ": extra DEP_REQ after the end of the recording (4 transfers)\n"
           "nfcinit: session stopped at step 3 of 7 (exchange data (mode 0))\n"},
      {"failed-receive", failed_receive, 2,
       "DSL_REQ: failed transfer (-1): the frame was not taken whole, no reply came, or the reply "
       "had no status\n",
       "nfcinit: session stopped at step 4 of 7 (deselect it)\n"},
  };
}

TEST(ReplayedModule, GivesEachDepartureItsLine) {
  for (const Replay_Case& test : Replay_Cases()) {
    const std::string path = Write_File(std::string(test.name) + ".trace", test.recording);
    const Process_Result result = Nfcinit({"session"}, "replay=" + path);
    EXPECT_EQ(result.exit_code, test.exit_code) << test.name;
    EXPECT_GE(result.out.size(), test.out.size()) << test.name;
    // Compares the last test.out.size() characters: with 10 printed and 4 expected, substr(6). The
    // EXPECT_GE above does not end the test, so min keeps the subtraction from wrapping when less
    // was printed, and the whole output is compared instead.
    EXPECT_EQ(result.out.substr(result.out.size() - std::min(result.out.size(), test.out.size())),
              test.out)
        << test.name;
    EXPECT_EQ(result.err, Replace_Path(test.err, path)) << test.name;
  }
}

// One recording, the module its frames are sent to, and the differences that must be reported. A
// case may alter the recording, the module's behaviour through settings, or neither.
struct From_Trace_Case {
  const char* name;
  std::string recording;
  std::string settings;  // NFCINIT_SIM of the module it is sent to
  int exit_code;
  std::vector<std::string> err;  // must appear in standard error, in this order
};

std::vector<From_Trace_Case> From_Trace_Cases() {
  const std::string recording = Read_File(NFCINIT_SESSION_TRACE);
  // The module still answers 6f while the recording now claims 70. In 08 03 00 68 65 6c 6c 6f the
  // data starts at offset 3, so data byte 4 is byte 7.
  const std::string edited_reply =
      Edited("<<< 08 03 00 68 65 6c 6c 6f", "<<< 08 03 00 68 65 6c 6c 70");
  const std::string failed_receive =
      Edited("result=3 shown=length\n<<< 03 07 00\n", "result=-1 shown=none\n");
  // One byte of the first frame becomes 25, which makes it a frame the library cannot produce. It
  // is reported and left out, so the later Target gets 34 where the recording has 0.
  const std::string malformed_field =
      Edited(">>> 09 21 02 00 00 00 00 00 00", ">>> 09 21 02 00 25 00 00 00 00");
  // A recording that ends in a send that failed, so no receive follows it.
  const std::string last_send_failed =
      Run_Nfcinit({"--trace", "-k", "run", "-"}, "send=refuse@2", "dsl\nrls 1 2\n").out;
  // The # counts towards the line: 1 + 1048576 bytes is one more than the limit.
  const std::string with_a_long_line = "#" + std::string(1048576, 'a') + "\n" + recording;
  // Across these cases the exit code is 0 when all agrees, 1 when a reply or result differs, 2
  // when a transfer fails or a frame is not sent, and 3 when the recording cannot be used. A
  // differing byte is reported at its bytes line. A differing result is reported at its record
  // line, so last-send-failed takes one from the line of its frame.
  return {
      {"as-recorded", recording, "", 0, {}},
      {"edited-reply",
       edited_reply,
       "",
       1,
       {"nfcinit: PATH line " +
            std::to_string(Line_Of(edited_reply, "<<< 08 03 00 68 65 6c 6c 70")) +
            ": reply to DEP_REQ data byte 4: expected 70, got 6f (byte 7)\n",
        "nfcinit: run --from-trace: 1 difference from PATH, the first at line "}},
      {"short-reply",
       recording,
       "reply=short@3",
       2,
       {"nfcinit: PATH line " + std::to_string(Line_Of(recording, "recv t=62")) +
            ": DEP_REQ returned -1, the recording gives 0\n",
        "1 difference from PATH"}},
      {"lost-reply",
       recording,
       "reply=none@3",
       2,
       {": DEP_REQ returned -1, the recording gives 0\n", "1 difference from PATH"}},
      {"recorded-failure",
       failed_receive,
       "",
       1,
       {": DSL_REQ returned 0, the recording gives -1\n", "1 difference from PATH"}},
      {"no-operation-sends-it",
       malformed_field,
       "",
       2,
       {"line 4: no operation of the library sends \"09 21 02 00 25 00 00 00 00\"; it is not "
        "sent\n",
        ": Target returned 34, the recording gives 0\n"}},
      {"malformed", "nfcinit-trace 1\nsend t=0\n", "", 3, {"line 2: expected thread=..."}},
      {"last-send-failed",
       last_send_failed,
       "",
       1,
       {"nfcinit: PATH line " +
            std::to_string(Line_Of(last_send_failed, ">>> 05 21 08 01 02") - 1) +
            ": RLS_REQ returned 34, the recording gives -1\n",
        "1 difference from PATH"}},
      {"line-past-the-limit",
       with_a_long_line,
       "",
       3,
       {"nfcinit: run --from-trace: PATH line 1: longer than 1048576 bytes, the most a trace line "
        "holds\n"}},
      {"two-sessions",
       recording + recording,
       "",
       3,
       {"nfcinit: run --from-trace: PATH holds 2 recorded sessions, the second from line " +
        std::to_string(Line_After(recording)) + "; keep the one to send again\n"}},
  };
}

TEST(FromTrace, NamesEveryReplyThatDiffers) {
  for (const From_Trace_Case& test : From_Trace_Cases()) {
    const std::string path =
        Write_File(std::string("from-") + test.name + ".trace", test.recording);
    const Process_Result result = Nfcinit({"run", "--from-trace", path}, test.settings);
    EXPECT_EQ(result.exit_code, test.exit_code) << test.name << "\n" << result.err;
    // Carries the position of the last match into the next search, which is what checks the order
    // of the messages.
    std::size_t at = 0;
    for (const std::string& expected : test.err) {
      at = result.err.find(Replace_Path(expected, path), at);
      EXPECT_NE(at, std::string::npos) << test.name << ": no \"" << expected << "\" in\n"
                                       << result.err;
      // Searching on from npos would fail for each later text too and bury the one that is
      // missing.
      if (at == std::string::npos) break;
    }
    // An empty list asks for silence; without this check the loop above would pass whatever was
    // printed.
    if (test.err.empty()) {
      EXPECT_EQ(result.err, "") << test.name;
    }
  }
}

// A replay= recording that cannot be replayed is a usage error, found
// before the first transfer: exit 3, its one line, no operation run.
TEST(ReplayedModule, RefusesARecordingItCannotReplayBeforeAnyTransfer) {
  const std::string recording = Read_File(NFCINIT_SESSION_TRACE);
  const struct {
    const char* name;
    std::string recording;  // none: no file
    std::string err;        // after "nfcinit: bad NFCINIT_SIM setting: replay: "
  } kBad[] = {
      {"missing", "", "cannot read \"PATH\"; give the path of a recorded trace"},
      {"malformed", "nfcinit-trace 1\nsend t=0\n", "PATH line 2: expected thread=... as field 2"},
      {"two-sessions", recording + recording,
       "PATH holds 2 recorded sessions, the second from line " +
           std::to_string(Line_After(recording)) +
           "; keep the one to replay (each starts with \"nfcinit-trace 1\")"},
      {"line-past-the-limit", "nfcinit-trace 1\n#" + std::string(1048576, 'a') + "\n",
       "PATH line 2: longer than 1048576 bytes, the most a trace line holds"},
  };
  for (const auto& bad : kBad) {
    std::string path = testing::TempDir() + "unreplayable-" + bad.name + ".trace";
    // A file left by an earlier run would spoil the missing case, so it is removed. The result is
    // ignored because usually there is nothing to remove.
    if (bad.recording.empty())
      std::remove(path.c_str());
    else
      path = Write_File(std::string("unreplayable-") + bad.name + ".trace", bad.recording);
    const Process_Result result = Nfcinit({"session"}, "replay=" + path);
    EXPECT_EQ(result.exit_code, 3) << bad.name;
    // Nothing on standard output shows that the session did not get as far as its first step.
    EXPECT_EQ(result.out, "") << bad.name;
    EXPECT_EQ(result.err, "nfcinit: bad NFCINIT_SIM setting: replay: " +
                              Replace_Path(bad.err, path) + "; fix it, or unset NFCINIT_SIM\n")
        << bad.name;
  }
}

// A path with spaces, as Windows user folders have, goes in quotes; left
// unquoted, the message says so.
TEST(ReplayedModule, TakesAQuotedPathWithSpaces) {
  const std::string path = Write_File("a recorded session.trace", Read_File(NFCINIT_SESSION_TRACE));
  // The delay=0 after the closing quote shows that the quotes end the value and that further
  // settings are still read.
  const Process_Result quoted = Nfcinit({"session"}, "replay=\"" + path + "\" delay=0");
  EXPECT_EQ(quoted.exit_code, 0) << quoted.err;
  EXPECT_EQ(quoted.out, Untraced(Read_File(NFCINIT_SESSION_TRACE)));
  const Process_Result unquoted = Nfcinit({"session"}, "replay=" + path);
  EXPECT_EQ(unquoted.exit_code, 3);
  // Taken from the path itself, as the temporary folder may hold spaces of its own. For "/tmp/a
  // recorded session.trace" the first space is at 6 and the next at 15, so the word has 15 - 6 - 1
  // = 8 characters: "recorded".
  const std::size_t space = path.find(' ');
  const std::string next_word = path.substr(space + 1, path.find(' ', space + 1) - space - 1);
  EXPECT_EQ(unquoted.err, "nfcinit: bad NFCINIT_SIM setting: replay: the value \"" +
                              path.substr(0, space) + "\" ends at the space before \"" + next_word +
                              "\"; put a value that holds spaces in double quotes: replay=\"" +
                              path + "\"; fix it, or unset NFCINIT_SIM\n");
}

// One receive as a module may leave it, in a recording of one operation.
// Replayed by the module, the library reads the reply the record shows
// and gives its result by its own rule; sent again against that replay,
// the recording agrees with it.
struct Recorded_Receive {
  const char* name;
  const char* subcommand;  // the operation, which sends frame
  // Must be three bytes long, since the test writes length=3 and result=3 into the send record.
  const char* frame;
  const char* receive;  // the receive record's last fields and its bytes line
  int exit_code;
  std::string out;  // the start of what the operation prints
};

// The bytes shown, not the count returned, decide in the rows with shown=length: result=0 with 03
// 07 22 still gives status 0x22, which is 34, while 02 07 has no status byte and is a failed
// transfer. The last row stops after "05 00 00 " because the record shows three of the five bytes
// that the length byte announces, and the test fixes no value for the rest.
const Recorded_Receive kReceives[] = {
    {"counted", "dsl", "03 21 07", "result=3 shown=length\n<<< 03 07 00", 0,
     "DSL_REQ: success (0)\n"},
    {"returned-0", "dsl", "03 21 07", "result=0 shown=length\n<<< 03 07 22", 1,
     "DSL_REQ: module status 0x22 (34)"},
    {"returned-0-longer", "dsl", "03 21 07", "result=0 shown=length\n<<< 05 07 00 aa bb", 0,
     "DSL_REQ: success (0)\n"},
    {"returned-1", "dsl", "03 21 07", "result=1 shown=length\n<<< 03 07 24", 1,
     "DSL_REQ: module status 0x24 (36)"},
    {"without-status", "dsl", "03 21 07", "result=2 shown=length\n<<< 02 07", 2,
     "DSL_REQ: failed transfer (-1)"},
    {"without-status-returned-0", "dsl", "03 21 07", "result=0 shown=length\n<<< 02 07", 2,
     "DSL_REQ: failed transfer (-1)"},
    // As earlier writers showed a reply cut short of its length byte: the
    // library reads its own cleared header byte as the status.
    {"earlier-short", "dsl", "03 21 07", "result=2 shown=result\n<<< 05 07", 0,
     "DSL_REQ: success (0)\n"},
    {"earlier-returned-0", "dsl", "03 21 07", "result=0 shown=none", 2,
     "DSL_REQ: failed transfer (-1)"},
    {"failed", "dsl", "03 21 07", "result=-1 shown=none", 2, "DSL_REQ: failed transfer (-1)"},
    {"target-returned-0", "target", "03 20 00", "result=0 shown=length\n<<< 05 00 00 aa bb", 0,
     "Target: success (0)\nreply (5): 05 00 00 aa bb\n"},
    {"target-earlier-short", "target", "03 20 00", "result=3 shown=result\n<<< 05 00 00", 0,
     "Target: success (0)\nreply (5): 05 00 00 "},
};

TEST(RecordedReceive, ReplaysAndIsSentAgainByTheLibrarysRule) {
  for (const Recorded_Receive& test : kReceives) {
    const std::string recording =
        std::string("nfcinit-trace 1\n") +
        "send t=0 thread=1 handle=0 length=3 wait=500 result=3 shown=frame\n>>> " + test.frame +
        "\nrecv t=1 thread=1 handle=0 maximum=255 wait=500 " + test.receive + "\n";
    const std::string path = Write_File(std::string("receive-") + test.name + ".trace", recording);
    const Process_Result replayed = Nfcinit({test.subcommand}, "replay=" + path);
    EXPECT_EQ(replayed.exit_code, test.exit_code) << test.name << "\n" << replayed.err;
    EXPECT_EQ(replayed.out.substr(0, test.out.size()), test.out) << test.name;
    EXPECT_EQ(replayed.err, "") << test.name;
    // The same file is both the frames to send and the module that answers them. Exit 0 here means
    // agreement, not success: the "failed" row exits 2 when replayed above, yet 0 when sent again,
    // because the failure is the recorded one.
    const Process_Result again = Nfcinit({"run", "--from-trace", path}, "replay=" + path);
    EXPECT_EQ(again.exit_code, 0) << test.name << "\n" << again.err;
    EXPECT_EQ(again.err, "") << test.name;
    // Its result line; run prints no copy of Target's reply.
    EXPECT_EQ(again.out, replayed.out.substr(0, replayed.out.find('\n') + 1)) << test.name;
  }
}

// One line of session-cases.txt: a module or a case, and its settings.
struct Session_Entry {
  // Becomes part of a file name and, for a case, of the test's name, where GoogleTest accepts just
  // letters, digits and underscores and wants no duplicates.
  std::string name;
  std::string settings;  // NFCINIT_SIM
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Session_Entry. Failures then show the entry's name rather than its raw bytes.
void PrintTo(const Session_Entry& entry, std::ostream* os) { *os << entry.name; }

// Returns the entries whose first word is kind, in the order of the file. The order matters for
// modules, since the first one's trace is the base for the others.
std::vector<Session_Entry> Session_Entries(const std::string& kind) {
  std::istringstream lines(Read_File(NFCINIT_SESSION_CASES));
  std::vector<Session_Entry> entries;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    Session_Entry entry;
    words >> word >> entry.name;
    // Takes the rest of the line, so settings may hold several words: "case x send=short delay=0"
    // gives "send=short delay=0". With nothing after the name the read fails and settings stays
    // empty.
    std::getline(words >> std::ws, entry.settings);
    if (word == kind) entries.push_back(entry);
  }
  return entries;
}

// The space goes in only when both sides have text, so an entry without settings adds no stray
// blank.
std::string Joined(const std::string& first, const std::string& second) {
  return first.empty() || second.empty() ? first + second : first + " " + second;
}

// The trace with each receive's result of 0 or more as a module with
// these settings gives it: the count, or recv-result=N's N.
std::string As_Returned_By(const std::string& trace, const std::string& settings) {
  std::smatch fixed;
  if (!std::regex_search(settings, fixed, std::regex("recv-result=([0-9]+)"))) return trace;
  // The pattern takes digits alone, so a receive with result=-1 is left as it is: a failure stays
  // a failure whatever count the module returns. With recv-result=0, "result=3 shown=length"
  // becomes "result=0 shown=length".
  static const std::regex kCount("^recv .* result=([0-9]+) ");
  std::istringstream lines(trace);
  std::string changed;
  for (std::string line; std::getline(lines, line);) {
    std::smatch count;
    if (std::regex_search(line, count, kCount))
      line.replace(static_cast<std::size_t>(count.position(1)),
                   static_cast<std::size_t>(count.length(1)), fixed[1].str());
    changed += line + "\n";
  }
  return changed;
}

// Each case is a test of its own, while the modules are looped over inside it, because their
// traces have to be compared with one another.
class SessionCase : public testing::TestWithParam<Session_Entry> {};

// The session with the case's settings against every module: traced, it
// prints and ends as untraced; replayed by the module from that trace it
// prints and ends alike; sent again, every reply is as recorded.  Each
// module's trace is the first's, with its own receive results.
TEST_P(SessionCase, TracesAndReplaysBothWaysAgainstEveryModule) {
  const std::vector<Session_Entry> modules = Session_Entries("module");
  // With no modules the loop would not run and the test would pass having checked nothing.
  ASSERT_FALSE(modules.empty());
  std::string first_trace;
  for (const Session_Entry& module : modules) {
    const std::string settings = Joined(module.settings, GetParam().settings);
    const std::string what = GetParam().name + " against " + module.name;
    const Process_Result plain = Nfcinit({"session"}, settings);
    const Process_Result traced = Nfcinit({"session", "--trace"}, settings);
    EXPECT_EQ(traced.exit_code, plain.exit_code) << what;
    EXPECT_EQ(Untraced(traced.out), plain.out) << what;
    EXPECT_EQ(traced.err, plain.err) << what;
    const std::string path =
        Write_File("session-" + GetParam().name + "-" + module.name + ".trace", traced.out);
    // The case's settings are not given again: any fault must come back out of the recorded trace
    // alone.
    const Process_Result replayed = Nfcinit({"session"}, "replay=" + path);
    EXPECT_EQ(replayed.exit_code, plain.exit_code) << what;
    EXPECT_EQ(replayed.out, plain.out) << what;
    EXPECT_EQ(replayed.err, plain.err) << what;
    // Uses the original settings, so the same faults strike again and match the record. That is
    // why 0 is expected even for a case whose session itself exits with an error.
    const Process_Result again = Nfcinit({"run", "--from-trace", path}, settings);
    EXPECT_EQ(again.exit_code, 0) << what << "\n" << again.err;
    EXPECT_EQ(again.err, "") << what;
    // Empty just for the first module, whose masked trace becomes the base. That module must be
    // one without recv-result: its fixed number would stay in the base, and a later module that
    // returns counts would not match it.
    if (first_trace.empty())
      first_trace = Masked(traced.out);
    else
      EXPECT_EQ(Masked(traced.out), As_Returned_By(first_trace, module.settings)) << what;
  }
}

// The cases are read from the file while tests are registered, before any of them runs, so a new
// line there adds a test without a change here.
INSTANTIATE_TEST_SUITE_P(Session, SessionCase, testing::ValuesIn(Session_Entries("case")),
                         [](const testing::TestParamInfo<Session_Entry>& info) {
                           return info.param.name;
                         });

TEST(FromTrace, SendsEveryOperationOfTheRecording) {
  const Process_Result result = Nfcinit({"run", "--from-trace", NFCINIT_SESSION_TRACE}, "");
  std::string results;
  std::istringstream lines(Untraced(Read_File(NFCINIT_SESSION_TRACE)));
  // The session command prints a "session:" label before its steps and run does not, so those
  // lines are dropped. rfind with position 0 can match at the start of the line alone.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("session:", 0) != 0) results += line + "\n";
  EXPECT_EQ(result.out, results);
}

// --- the recorded timing ------------------------------------------------

// A module whose third reply is slow: 60 ms, well within the library's wait
// of 500 ms.  Replayed with the recorded timing the session runs as it did;
// with every delay ten times as long, the reply comes after the wait, and
// the host fails where it fails against a module whose reply takes 600 ms.
TEST(RecordedTiming, AReplyLaterThanTheWaitFailsWhereTheModuleWould) {
  const Process_Result recorded = Nfcinit({"--trace", "session"}, "delay=60@3");
  ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
  const std::string path = Write_File("slow-third-reply.trace", recorded.out);
  const Process_Result as_recorded =
      Nfcinit({"session"}, "replay=" + path + ";replay-timing=recorded");
  EXPECT_EQ(as_recorded.exit_code, 0) << as_recorded.err;
  EXPECT_EQ(as_recorded.out, Untraced(recorded.out));

  const Process_Result slower =
      Nfcinit({"session"}, "replay=" + path + ";replay-timing=recorded,x10");
  const Process_Result slow_module = Nfcinit({"session"}, "delay=600@3");
  EXPECT_EQ(slower.exit_code, 2);
  EXPECT_EQ(slower.exit_code, slow_module.exit_code);
  EXPECT_EQ(slower.out, slow_module.out);
  EXPECT_EQ(slower.err, slow_module.err);
  EXPECT_NE(slower.err.find("session stopped at step 3 of 7"), std::string::npos) << slower.err;
}

// Sends recorded 100 ms apart go 100 ms apart with --timing, 50 ms with
// --timing=x0.5, as the simulated module's own trace times them: each as
// long after the first as recorded.  A sleep never ends early; a loaded
// machine may end it late (by a quarter, plus 25 ms, allowed).
TEST(FromTrace, PacesItsSendsByTheRecordingsGaps) {
  const std::string path = Write_File("paced.trace", R"(nfcinit-trace 1
send t=0 thread=1 handle=0 length=9 wait=500 result=9 shown=frame
>>> 09 21 02 00 00 00 00 00 00
recv t=40 thread=1 handle=0 maximum=255 wait=500 result=9 shown=length
<<< 09 02 00 00 04 a1 b2 c3 d4
send t=100000 thread=1 handle=0 length=3 wait=500 result=3 shown=frame
>>> 03 20 00
recv t=100040 thread=1 handle=0 maximum=255 wait=500 result=17 shown=length
<<< 11 00 00 00 01 04 a1 b2 c3 d4 00 00 00 00 00 00 00
send t=200000 thread=1 handle=0 length=5 wait=500 result=5 shown=frame
>>> 05 21 08 00 00
recv t=200040 thread=1 handle=0 maximum=255 wait=500 result=3 shown=length
<<< 03 08 00
)");
  const std::regex send_time("^send t=([0-9]+) ");
  for (const auto& [option, gap_ms] :
       {std::pair<std::string, double>{"--timing", 100}, {"--timing=x0.5", 50}}) {
    const Process_Result paced = Nfcinit({"run", "--from-trace", path, option, "--trace"}, "");
    EXPECT_EQ(paced.exit_code, 0) << option << ": " << paced.err;
    std::vector<double> sent_ms;
    std::istringstream lines(paced.out);
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
      if (std::regex_search(line, match, send_time)) sent_ms.push_back(std::stod(match[1]) / 1000);
    ASSERT_EQ(sent_ms.size(), 3u) << paced.out;
    for (std::size_t i = 1; i < sent_ms.size(); ++i) {
      const double after = sent_ms[i] - sent_ms[0];
      const double recorded = gap_ms * static_cast<double>(i);
      EXPECT_GE(after, recorded - 1) << option << ", send " << i + 1;
      EXPECT_LE(after, recorded * 1.25 + 25) << option << ", send " << i + 1;
    }
  }
  const Process_Result refused = Nfcinit({"run", "--from-trace", path, "--timing=2"}, "");
  EXPECT_EQ(refused.exit_code, 3);
  EXPECT_NE(refused.err.find("--timing=2 is not a scale; write --timing, or --timing=x2"),
            std::string::npos)
      << refused.err;
}

}  // namespace
