// Following a trace as another process writes it (cli/trace/trace_follow.h):
// what the file goes through, step by step, and what the follower hands on
// after each step's polls.  Each record once, in order, whatever happens to
// the file; natively and, built with MinGW, under Wine, where the file is
// opened shared with its writer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "trace/trace_follow.h"

namespace {

// What the follower handed on, one short line each.
class Logging_Sink : public Follow_Sink {
 public:
  void Session(std::int64_t number) override { Log("session " + std::to_string(number)); }
  void Version(std::int64_t line) override { Log("version at " + std::to_string(line)); }
  void Header(const std::string& key, const std::string& value) override {
    Log("header " + key + " " + value);
  }
  void Error(const std::string& text) override { Log("error " + text); }
  void Transfer(const Traced_Transfer& traced) override {
    const Trace_Transfer& transfer = traced.transfer;
    std::string line = std::string(transfer.call == Trace_Call::kSend ? "send" : "recv") + " at " +
                       std::to_string(traced.line) + " t=" + std::to_string(transfer.micros);
    if (notes_ > 0) line += " after " + std::to_string(notes_) + " notes";
    notes_ = 0;
    Log(line);
  }
  void Line(std::int64_t /*number*/, const std::string& line) override {
    if (line.compare(0, 6, "    no") == 0) ++notes_;
  }
  void Notice(const std::string& text) override { Log("notice " + text); }

  // The lines logged since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(log_);
    return taken;
  }

 private:
  void Log(const std::string& line) { log_.push_back(line); }

  std::vector<std::string> log_;
  int notes_ = 0;
};

std::string Send(int t) {
  return "send t=" + std::to_string(t) +
         " thread=1 handle=0 length=3 wait=500 result=3 shown=frame\r\n>>> 03 21 07\r\n"
         "    DSL_REQ: length 3, group 21, code 07\r\n";
}

std::string Recv(int t) {
  return "recv t=" + std::to_string(t) +
         " thread=1 handle=0 maximum=255 wait=500 result=-1 shown=none\r\n";
}

const char kVersion[] = "nfcinit-trace 1\r\n";

enum class Action {
  kNothing,    // only the polls
  kAppend,     // text added at the end
  kWrite,      // the file written anew with text, in place (truncated first)
  kOverwrite,  // text written over the start, the size kept
  kReplace,    // a new file with text renamed over the old one
  kRemove,     // the file deleted
};

struct Step {
  Action action;
  std::string text;
  int polls;
  std::vector<std::string> handed_on;
};

struct Follow_Case {
  const char* name;
  Follow_From from;
  std::vector<Step> steps;
};

void PrintTo(const Follow_Case& follow_case, std::ostream* out) { *out << follow_case.name; }

// The followed file, one for each test (CTest runs them side by side);
// the expectations call it PATH.
std::string g_path;

std::vector<std::string> With_Path(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    const std::size_t at = line.find("PATH");
    if (at != std::string::npos) line.replace(at, 4, g_path);
  }
  return lines;
}

void Apply(const Step& step) {
  switch (step.action) {
    case Action::kNothing:
      break;
    case Action::kAppend:
      std::ofstream(g_path, std::ios::binary | std::ios::app) << step.text;
      break;
    case Action::kWrite:
      std::ofstream(g_path, std::ios::binary | std::ios::trunc) << step.text;
      break;
    case Action::kOverwrite: {
      std::fstream file(g_path, std::ios::binary | std::ios::in | std::ios::out);
      file << step.text;
      break;
    }
    case Action::kReplace: {
      const std::string fresh = g_path + ".new";
      std::ofstream(fresh, std::ios::binary) << step.text;
#ifdef _WIN32
      (void)std::remove(g_path.c_str());
#endif
      ASSERT_EQ(std::rename(fresh.c_str(), g_path.c_str()), 0);
      break;
    }
    case Action::kRemove:
      ASSERT_EQ(std::remove(g_path.c_str()), 0);
      break;
  }
}

const Follow_Case kCases[] = {
    {"a trace that is not there yet, then written a record at a time",
     Follow_From::kStart,
     {
         {Action::kNothing, "", 2, {"notice waiting for PATH to be made"}},
         {Action::kAppend,
          std::string(kVersion) + Send(0) + Recv(5),
          1,
          {"session 1", "version at 1", "send at 2 t=0"}},
         // The last record goes on once a poll finds nothing more.
         {Action::kNothing, "", 1, {"recv at 5 t=5"}},
         {Action::kNothing, "", 3, {}},
         {Action::kAppend, Send(9), 2, {"send at 6 t=9"}},
     }},
    {"a last line without its line end waits for it",
     Follow_From::kStart,
     {
         {Action::kWrite,
          std::string(kVersion) + "send t=0 thread=1 handle=0 len",
          3,
          {"session 1", "version at 1"}},
         {Action::kAppend, "gth=3 wait=500 result=3 shown=frame\r\n>>> 03 21", 3, {}},
         {Action::kAppend, " 07\r\n", 2, {"send at 2 t=0"}},
     }},
    {"notes written after a poll still go with their record",
     Follow_From::kStart,
     {
         {Action::kWrite, std::string(kVersion) + Recv(0), 1, {"session 1", "version at 1"}},
         {Action::kAppend, "    no reply (reply=none, exchange 1)\r\n", 1, {}},
         {Action::kAppend, "    no reply: again\r\n", 1, {}},
         {Action::kNothing, "", 1, {"recv at 2 t=0 after 2 notes"}},
     }},
    {"a new session appended",
     Follow_From::kStart,
     {
         {Action::kWrite,
          std::string(kVersion) + "header pid 7\r\n" + Send(0),
          2,
          {"session 1", "version at 1", "header pid 7", "send at 3 t=0"}},
         {Action::kAppend,
          std::string(kVersion) + "header pid 8\r\nerror no real library\r\n" + Send(1),
          2,
          {"session 2", "version at 6", "header pid 8", "error no real library", "send at 9 t=1"}},
     }},
    {"truncated, rewritten in place, replaced, removed: each read again from its start",
     Follow_From::kStart,
     {
         {Action::kWrite,
          std::string(kVersion) + Send(0) + Send(1),
          2,
          {"session 1", "version at 1", "send at 2 t=0", "send at 5 t=1"}},
         {Action::kWrite,
          std::string(kVersion) + Send(2),
          2,
          {"notice PATH was truncated; reading it again from its start", "session 1",
           "version at 1", "send at 2 t=2"}},
         // As long as before, other bytes: written anew, not appended to.
         {Action::kOverwrite,
          std::string(kVersion) + Send(3),
          2,
          {"notice PATH was rewritten; reading it again from its start", "session 1",
           "version at 1", "send at 2 t=3"}},
         {Action::kReplace,
          std::string(kVersion) + Send(4) + Send(5) + Send(6),
          2,
          {"notice PATH was replaced; reading the new file from its start", "session 1",
           "version at 1", "send at 2 t=4", "send at 5 t=5", "send at 8 t=6"}},
         {Action::kRemove, "", 2, {"notice PATH was removed; waiting for it to come back"}},
         {Action::kWrite,
          std::string(kVersion) + Send(7),
          2,
          {"notice PATH is there again; reading the new file from its start", "session 1",
           "version at 1", "send at 2 t=7"}},
     }},
    {"a record whole before a truncation goes on first",
     Follow_From::kStart,
     {
         {Action::kWrite, std::string(kVersion) + Send(0), 1, {"session 1", "version at 1"}},
         {Action::kWrite,
          std::string(kVersion),
          1,
          {"send at 2 t=0", "notice PATH was truncated; reading it again from its start",
           "session 1", "version at 1"}},
     }},
    {"only new records: the session in progress starts with its header",
     Follow_From::kNewRecords,
     {
         {Action::kWrite,
          std::string(kVersion) + Send(0) + kVersion + "header pid 9\r\n" + Send(1) + Recv(2),
          3,
          {}},
         {Action::kAppend,
          Send(3),
          2,
          {"session 2", "version at 5", "header pid 9", "send at 11 t=3"}},
         {Action::kAppend,
          std::string(kVersion) + Send(4),
          2,
          {"session 3", "version at 14", "send at 15 t=4"}},
     }},
    {"only new records of a trace that is not there yet: all of them",
     Follow_From::kNewRecords,
     {
         {Action::kNothing, "", 1, {"notice waiting for PATH to be made"}},
         {Action::kWrite,
          std::string(kVersion) + Send(0),
          2,
          {"session 1", "version at 1", "send at 2 t=0"}},
     }},
};

class Following : public testing::TestWithParam<Follow_Case> {};

TEST_P(Following, HandsOnEachRecordOnceInOrder) {
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (c == '/') c = '-';
  g_path = testing::TempDir() + "followed-" + name + ".trace";
  (void)std::remove(g_path.c_str());
  Logging_Sink sink;
  Trace_Follower follower(g_path, GetParam().from, &sink);
  int number = 0;
  for (const Step& step : GetParam().steps) {
    ++number;
    Apply(step);
    for (int poll = 0; poll < step.polls; ++poll) ASSERT_EQ(follower.Poll(), "");
    EXPECT_EQ(sink.Take(), With_Path(step.handed_on)) << "after step " << number;
  }
  (void)std::remove(g_path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Trace, Following, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Follow_Case>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(TraceFollower, StopsAtALineNoWriterWrites) {
  const std::string path = testing::TempDir() + "malformed-followed.trace";
  std::ofstream(path, std::ios::binary) << kVersion << "send t=0 thread=1 handle=0 length=3\r\n";
  Logging_Sink sink;
  Trace_Follower follower(path, Follow_From::kStart, &sink);
  EXPECT_EQ(follower.Poll(), path + " line 2: expected wait=... as field 5");
  const std::string folder = testing::TempDir();
  Trace_Follower of_folder(folder, Follow_From::kStart, &sink);
  EXPECT_EQ(of_folder.Poll(), folder + " is a folder, not a trace");
  (void)std::remove(path.c_str());
}

}  // namespace
