// The recorded session (session.trace) replayed both ways: the simulated
// module answering from it (replay=FILE), and nfcinit run --from-trace
// sending its frames again.  Each departure is one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nfcinit_under_test.h"

namespace {

std::string Write_File(const std::string& name, const std::string& text) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The recording with from replaced by to (which must be there).
std::string Edited(const std::string& from, const std::string& to) {
  std::string text = Read_File(NFCINIT_SESSION_TRACE);
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Which line of the recording holds text.
int Line_Of(const std::string& recording, const std::string& text) {
  const std::size_t at = recording.find(text);
  return 1 + static_cast<int>(std::count(
                 recording.begin(), recording.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

Process_Result Nfcinit(const std::vector<std::string>& arguments, const std::string& settings) {
  return Run_Nfcinit(arguments, settings.c_str(), "");
}

TEST(ReplayedModule, ReproducesTheSessionExactly) {
  const std::string recording = Read_File(NFCINIT_SESSION_TRACE);
  const Process_Result traced =
      Nfcinit({"session", "--trace"}, std::string("replay=") + NFCINIT_SESSION_TRACE);
  EXPECT_EQ(traced.exit_code, 0);
  EXPECT_EQ(Masked(traced.out), Masked(recording));
  EXPECT_EQ(traced.err, "");
  const Process_Result plain = Nfcinit({"session"}, std::string("replay=") + NFCINIT_SESSION_TRACE);
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.out, Untraced(recording));
}

struct Replay_Case {
  const char* name;
  std::string recording;
  int exit_code;
  std::string out;  // the end of standard output
  std::string err;  // all of standard error, with PATH for the recording's path
};

std::string Replace_Path(std::string text, const std::string& path) {
  const std::size_t at = text.find("PATH");
  return at == std::string::npos ? text : text.replace(at, 4, path);
}

std::vector<Replay_Case> Replay_Cases() {
  const std::string edited =
      Edited(">>> 0a 21 03 00 00 68 65 6c 6c 6f", ">>> 0a 21 03 00 00 68 65 6c 6c 70");
  const std::string recording = Read_File(NFCINIT_SESSION_TRACE);
  const std::string truncated =
      recording.substr(0, recording.find("session: exchange data (mode 0)"));
  const std::string failed_receive =
      Edited("result=3 shown=length\n<<< 03 07 00\n", "result=-1 shown=none\n");
  return {
      {"edited-frame", edited, 2,
       "DEP_REQ: failed transfer (-1): the frame was not taken whole, no reply came, or the reply "
       "had no status\n",
       "nfcinit simulator: replay of PATH line " +
           std::to_string(Line_Of(edited, ">>> 0a 21 03 00 00 68 65 6c 6c 70")) +
           ": the frame sent differs at byte 9: expected 70, got 6f\n"
           "nfcinit: session stopped at step 3 of 7 (exchange data (mode 0))\n"},
      {"truncated", truncated, 2,
       "DEP_REQ: failed transfer (-1): the frame was not taken whole, no reply came, or the reply "
       "had no status\n",
       "nfcinit simulator: replay of PATH: transfer 5 (Ant_Send) is past the end of the recording "
       "(4 transfers)\n"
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
    EXPECT_EQ(result.out.substr(result.out.size() - std::min(result.out.size(), test.out.size())),
              test.out)
        << test.name;
    EXPECT_EQ(result.err, Replace_Path(test.err, path)) << test.name;
  }
}

struct From_Trace_Case {
  const char* name;
  std::string recording;
  std::string settings;  // NFCINIT_SIM of the module it is sent to
  int exit_code;
  std::vector<std::string> err;  // must appear in standard error, in this order
};

std::vector<From_Trace_Case> From_Trace_Cases() {
  const std::string recording = Read_File(NFCINIT_SESSION_TRACE);
  const std::string edited_reply =
      Edited("<<< 08 03 00 68 65 6c 6c 6f", "<<< 08 03 00 68 65 6c 6c 70");
  const std::string failed_receive =
      Edited("result=3 shown=length\n<<< 03 07 00\n", "result=-1 shown=none\n");
  const std::string malformed_field =
      Edited(">>> 09 21 02 00 00 00 00 00 00", ">>> 09 21 02 00 25 00 00 00 00");
  return {
      {"as-recorded", recording, "", 0, {}},
      {"edited-reply",
       edited_reply,
       "",
       1,
       {"nfcinit: PATH line " +
            std::to_string(Line_Of(edited_reply, "<<< 08 03 00 68 65 6c 6c 70")) +
            ": the reply differs at byte 7: expected 70, got 6f\n",
        "nfcinit: run --from-trace: 1 difference from PATH, the first at line "}},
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
  };
}

TEST(FromTrace, NamesEveryReplyThatDiffers) {
  for (const From_Trace_Case& test : From_Trace_Cases()) {
    const std::string path =
        Write_File(std::string("from-") + test.name + ".trace", test.recording);
    const Process_Result result = Nfcinit({"run", "--from-trace", path}, test.settings);
    EXPECT_EQ(result.exit_code, test.exit_code) << test.name << "\n" << result.err;
    std::size_t at = 0;
    for (const std::string& expected : test.err) {
      at = result.err.find(Replace_Path(expected, path), at);
      EXPECT_NE(at, std::string::npos) << test.name << ": no \"" << expected << "\" in\n"
                                       << result.err;
      if (at == std::string::npos) break;
    }
    if (test.err.empty()) {
      EXPECT_EQ(result.err, "") << test.name;
    }
  }
}

TEST(FromTrace, SendsEveryOperationOfTheRecording) {
  const Process_Result result = Nfcinit({"run", "--from-trace", NFCINIT_SESSION_TRACE}, "");
  std::string results;
  std::istringstream lines(Untraced(Read_File(NFCINIT_SESSION_TRACE)));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("session:", 0) != 0) results += line + "\n";
  EXPECT_EQ(result.out, results);
}

}  // namespace
