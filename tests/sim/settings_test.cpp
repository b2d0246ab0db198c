// The settings: what each one does to the transfers, and that a bad one is
// named and makes every transfer fail.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "antinterface.h"
#include "frame_script.h"
#include "settings.h"
#include "simulator.h"

namespace {

// Checks the settings text at three levels: what Parse_Settings stores, what a configured module
// then does to transfers, and what its trace says about them. Scripts cover results and bytes,
// while the delay tests call Ant_Send and Ant_Recv directly because they must measure time. All of
// it works on one module shared by the whole program, so a test calls Sim_Configure before its
// transfers. The trace tests also install a callback, which has to be removed again before the
// list it fills goes away.
struct Bad_Setting {
  const char* settings;
  // Only a fragment is compared, so the wording around it may change freely.
  const char* named;  // what the message must quote
};

// Some rows lie just outside a limit: 11 bytes where an identifier holds 1 to 10, and 17 targets
// where 16 are allowed.
const Bad_Setting kBadSettings[] = {
    {"colour=blue", "unknown setting \"colour\""},
    {"targets=", "targets=none"},
    {"targets=a1b", "\"a1b\" is not an identifier"},
    {"targets=zz", "\"zz\" is not an identifier"},
    {"targets=0102030405060708090a0b", "1 to 10 bytes"},
    {"targets=01,,02", "targets"},
    {"targets=01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11", "at most 16"},
    {"send=sometimes", "\"sometimes\" is not a send fault"},
    {"send=short@0", "\"@0\" does not name an exchange"},
    {"send=short@x", "\"@x\" does not name an exchange"},
    {"reply=late", "\"late\" is not a reply fault"},
    {"reply", "has no value"},
    {"delay=-5", "\"-5\" is not a delay"},
    {"delay=60001", "\"60001\" is not a delay"},
    {"delay=soon", "\"soon\" is not a delay"},
    {"recv-result=-1", "\"-1\" is not a result"},
    {"recv-result=65536", "\"65536\" is not a result"},
    {"recv-result=ok", "\"ok\" is not a result"},
    {"recv-result", "has no value"},
    {"trace=yes", "takes no value"},
    {"send=refuse; send=short", "given twice"},
    // A value with spaces goes in double quotes, as a whole.
    {"replay=C:\\My traces\\a.trace delay=20",
     "replay: the value \"C:\\My\" ends at the space before \"traces\\a.trace\"; put a value that "
     "holds spaces in double quotes: replay=\"C:\\My traces\\a.trace\""},
    {"replay=C:\\My big traces\\a.trace;trace",
     "put a value that holds spaces in double quotes: replay=\"C:\\My big traces\\a.trace\""},
    {"replay=\"C:\\My traces\\a.trace", "replay: the value's opening \" has no closing \""},
    {"replay=\"a.trace\"x", "replay: the closing \" must end the value"},
    {"\"replay=a.trace\"", "a double quote stands only around a whole value"},
    {"replay=a\"b.trace", "a double quote stands only around a whole value"},
    {"replay=\"\"", "replay: no file given"},
};

// These tests have no names of their own, so the printed settings are what identifies a failing
// row.
void PrintTo(const Bad_Setting& bad, std::ostream* os) { *os << bad.settings; }

class BadSetting : public testing::TestWithParam<Bad_Setting> {};

// Checks the message first, then that the module stays unusable until good settings arrive.
TEST_P(BadSetting, IsNamedAndEveryTransferFails) {
  const std::string error = Sim_Configure(GetParam().settings);
  EXPECT_NE(error.find(GetParam().named), std::string::npos) << error;
  // Both frames are well formed and would be taken by a working module, so a result of -1 can only
  // come from the bad settings.
  for (const std::string& failure : Run_Frame_Script(R"(
        >>> 09 21 02 00 00 00 00 00 00 : sent -1
        <<< none
        >>> 03 20 00 : sent -1
        <<< none
      )"))
    ADD_FAILURE() << failure;
  // Good settings make the module work again.
  ASSERT_EQ(Sim_Configure(""), "");
  // Status 22 is the normal answer when no target has been found; getting any reply shows that
  // transfers work again.
  for (const std::string& failure : Run_Frame_Script(">>> 03 20 00\n<<< 03 00 22\n"))
    ADD_FAILURE() << failure;
}

// No name generator here: settings hold characters such as = and @ that GoogleTest does not allow
// in test names.
INSTANTIATE_TEST_SUITE_P(Settings, BadSetting, testing::ValuesIn(kBadSettings));

// Each form the settings table shows (nfcinit help settings, the docs),
// with its placeholders written out, is one the parser takes (beside the
// setting it needs, for one that goes only with another).
TEST(Settings, EveryFormTheTableShowsIsTaken) {
  const std::vector<std::pair<std::string, std::string>> kPlaceholders = {
      {"ID,ID,...", "a1b2c3d4,0102030405"},
      {"MS", "20"},
      {"=N", "=0"},
      {"FILE", "session.trace"},
      {",xF", ",x0.5"}};
  const std::vector<std::pair<std::string, std::string>> kNeeded = {
      {"replay-timing", "replay=session.trace"}};
  for (const Setting& setting : Settings_Table()) {
    std::string forms = setting.syntax + " or ";
    for (std::size_t end; (end = forms.find(" or ")) != std::string::npos;
         forms.erase(0, end + 4)) {
      std::string form = forms.substr(0, end);
      for (const auto& [placeholder, value] : kPlaceholders) {
        const std::size_t at = form.find(placeholder);
        if (at != std::string::npos) form.replace(at, placeholder.size(), value);
      }
      EXPECT_EQ(form.rfind(setting.name, 0), 0u) << form;
      for (const auto& [name, needed] : kNeeded)
        if (setting.name == name) form = needed + ";" + form;
      Sim_Settings parsed;
      EXPECT_EQ(Parse_Settings(form, &parsed), "") << setting.syntax;
    }
  }
}

TEST(Settings, ItemsMaySeparateWithSemicolonsOrSpaces) {
  // Mixes a leading space, a semicolon after a space, a tab and a trailing separator.
  ASSERT_EQ(Sim_Configure(" targets=0102,0304 ;send=refuse@3\treply=short@2; "), "");
  // Each item shows up in one exchange: position 01 picks the second target, 03 04; the second
  // reply is cut to 02 07; the third send is refused.
  for (const std::string& failure : Run_Frame_Script(R"(
        >>> 09 21 02 01 00 00 00 00 00
        <<< 07 02 00 01 02 03 04
        >>> 03 21 07
        <<< 02 07
        >>> 03 21 09 : sent -1
      )"))
    ADD_FAILURE() << failure;
}

// A quoted value keeps its spaces and semicolons; the quotes go.
TEST(Settings, AQuotedValueIsTakenWhole) {
  Sim_Settings parsed;
  ASSERT_EQ(Parse_Settings("delay=20 replay=\"C:\\My traces\\a;b.trace\"\ttrace", &parsed), "");
  EXPECT_EQ(parsed.replay, "C:\\My traces\\a;b.trace");
  EXPECT_EQ(parsed.delay_ms, 20);
  EXPECT_TRUE(parsed.trace);
  // Quotes are also accepted around values that do not need them.
  ASSERT_EQ(Parse_Settings("targets=\"a1b2\";send=\"refuse@2\"", &parsed), "");
  EXPECT_EQ(parsed.targets, std::vector<Bytes>(1, Bytes{0xa1, 0xb2}));
  // The @2 is still read as timing although it stood inside the quotes.
  EXPECT_EQ(parsed.send_timing.only_exchange, 2);
}

TEST(Settings, ConfiguringStartsTheModuleAfresh) {
  ASSERT_EQ(Sim_Configure("send=refuse@2"), "");
  for (const std::string& failure : Run_Frame_Script(R"(
        >>> 09 21 02 00 00 00 00 00 00
        <<< 09 02 00 00 04 a1 b2 c3 d4
        >>> 03 21 07 : sent -1
      )"))
    ADD_FAILURE() << failure;
  // The target found above is gone and the exchanges count from 1 again.
  ASSERT_EQ(Sim_Configure("send=refuse@2"), "");
  // A surviving target would give status 00 instead of 22. Had the count run on, these sends would
  // be exchanges 3 and 4, and the last would not be refused.
  for (const std::string& failure : Run_Frame_Script(R"(
        >>> 03 21 07
        <<< 03 07 22
        >>> 03 21 07 : sent -1
      )"))
    ADD_FAILURE() << failure;
}

// A module whose receive returns a fixed value writes the same replies,
// cut and faulted as any; only a receive without a reply returns -1.
TEST(Settings, AFixedReceiveResultKeepsTheRepliesAndTheFailures) {
  ASSERT_EQ(Sim_Configure("recv-result=0 reply=short@2"), "");
  // The first and last receives have no reply to fetch and must fail despite recv-result=0. In
  // between, the Target reply shows state 02, so the deselect took effect although its own reply
  // was cut; max 6 then takes 6 of its 17 bytes.
  for (const std::string& failure : Run_Frame_Script(R"(
        <<< none
        >>> 09 21 02 00 00 00 00 00 00
        <<< 09 02 00 00 04 a1 b2 c3 d4 : returns 0
        >>> 03 21 07
        <<< 02 07 : returns 0
        >>> 03 20 00
        <<< 11 00 00 00 02 04 : max 6 : returns 0
        <<< none
      )"))
    ADD_FAILURE() << failure;
  // With 7, the result matches neither the 3 bytes written nor a plain success value of 0.
  ASSERT_EQ(Sim_Configure("recv-result=7 send=refuse@2"), "");
  for (const std::string& failure : Run_Frame_Script(R"(
        >>> 03 21 07
        <<< 03 07 22 : returns 7
        >>> 03 21 07 : sent -1
        <<< none
      )"))
    ADD_FAILURE() << failure;
}

using Clock = std::chrono::steady_clock;

// Relies on a steady clock, which is never set back. The cast drops fractions, so 39.9 ms counts
// as 39 and a lower bound is never met by rounding up.
long Milliseconds_Since(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(Settings, ADelayWithinTheWaitDelaysTheReply) {
  ASSERT_EQ(Sim_Configure("delay=40"), "");
  unsigned char frame[] = {0x03, 0x21, 0x07};
  unsigned char reply[255];
  ASSERT_EQ(Ant_Send(0, 3, frame, 500), 3);
  // Timing starts after the send, so the delay has to show up in the receive.
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(Ant_Recv(0, 255, reply, 500), 3);
  EXPECT_GE(Milliseconds_Since(start), 40);
}

TEST(Settings, ADelayPastTheWaitLosesTheReplyAfterTheWait) {
  ASSERT_EQ(Sim_Configure("delay=400@2"), "");
  unsigned char frame[] = {0x03, 0x21, 0x07};
  unsigned char reply[255];
  ASSERT_EQ(Ant_Send(0, 3, frame, 500), 3);
  Clock::time_point start = Clock::now();
  // This wait of 20 ms is far below the delay of 400, so a delay applied to exchange 1 would lose
  // the reply.
  EXPECT_EQ(Ant_Recv(0, 255, reply, 20), 3) << "only the second exchange is delayed";
  EXPECT_LT(Milliseconds_Since(start), 400);

  ASSERT_EQ(Ant_Send(0, 3, frame, 20), 3);
  start = Clock::now();
  EXPECT_LT(Ant_Recv(0, 255, reply, 20), 0);
  // Read once, so that both bounds judge the same measurement: the receive waits out its 20 ms but
  // not the whole delay.
  const long waited = Milliseconds_Since(start);
  EXPECT_GE(waited, 20);
  EXPECT_LT(waited, 400);
}

// The trace a host sees through Sim_Set_Trace, with each record's time and
// thread masked: they differ from run to run.
std::vector<std::string> Traced(const char* settings, void (*transfers)()) {
  // Collects what the callback receives; its address travels as the context pointer, because a
  // lambda that converts to a plain function pointer cannot capture.
  std::vector<std::string> lines;
  Sim_Set_Trace(
      [](const char* line, void* context) {
        // The leading space matters: "result=3" and "wait=500" also contain "t=" followed by
        // digits, and would be masked without it.
        static const std::regex kVarying(" (t|thread)=[0-9]+");
        static_cast<std::vector<std::string>*>(context)->push_back(
            std::regex_replace(line, kVarying, " $1=*"));
      },
      &lines);
  // EXPECT rather than ASSERT, which cannot be used in a function returning a value and would skip
  // removing the callback.
  EXPECT_EQ(Sim_Configure(settings), "");
  transfers();
  // Must come before the return: the callback holds a pointer to the local list, and a later
  // transfer would write through it.
  Sim_Set_Trace(nullptr, nullptr);
  return lines;
}

// One exchange with no target found. Results are ignored because the trace records them, and the
// receive runs even after a refused send, so both records appear each time.
void Deselect() {
  unsigned char frame[] = {0x03, 0x21, 0x07};
  unsigned char reply[255];
  Ant_Send(7, 3, frame, 500);
  Ant_Recv(7, 255, reply, 500);
}

// The record of a send taken in full, shared by the rows whose setting affects only the receive.
constexpr char kDeselectSent[] =
    "send t=* thread=* handle=7 length=3 wait=500 result=3 shown=frame";

TEST(Trace, ShowsEachRecordThenItsFields) {
  const std::vector<std::string> expected = {
      "nfcinit-trace 1",
      kDeselectSent,
      ">>> 03 21 07",
      "    DSL_REQ: length 3, group 21, code 07",
      "recv t=* thread=* handle=7 maximum=255 wait=500 result=3 shown=length",
      "<<< 03 07 22",
      "    reply to DSL_REQ: length 3, status 22 (34): no active target (Find_Target first)",
  };
  // The status appears in hex and then in decimal: 22 is 34.
  EXPECT_EQ(Traced("", &Deselect), expected);
}

struct Traced_Fault {
  const char* settings;
  std::vector<std::string> lines;  // after the version line
};

// The frame is listed in full even if the module took only part of it: with send=short the trace
// shows 03 21 07 while the module gets two bytes and answers status 11. With recv-result=0 the
// result says 0, yet the three reply bytes are still listed.
const Traced_Fault kTracedFaults[] = {
    {"send=short",
     {"send t=* thread=* handle=7 length=3 wait=500 result=2 shown=frame", ">>> 03 21 07",
      "    DSL_REQ: length 3, group 21, code 07",
      "    only 2 of 3 bytes taken (send=short, exchange 1)",
      "recv t=* thread=* handle=7 maximum=255 wait=500 result=3 shown=length", "<<< 03 ff 11",
      "    reply to a frame naming no command: length 3, status 11 (17): length byte does not "
      "match the bytes sent"}},
    {"send=refuse",
     {"send t=* thread=* handle=7 length=3 wait=500 result=-1 shown=frame", ">>> 03 21 07",
      "    DSL_REQ: length 3, group 21, code 07", "    not taken (send=refuse, exchange 1)",
      "recv t=* thread=* handle=7 maximum=255 wait=500 result=-1 shown=none",
      "    no reply: no frame is waiting for one"}},
    {"reply=none",
     {kDeselectSent, ">>> 03 21 07", "    DSL_REQ: length 3, group 21, code 07",
      "recv t=* thread=* handle=7 maximum=255 wait=500 result=-1 shown=none",
      "    no reply (reply=none, exchange 1)"}},
    {"reply=short",
     {kDeselectSent, ">>> 03 21 07", "    DSL_REQ: length 3, group 21, code 07",
      "recv t=* thread=* handle=7 maximum=255 wait=500 result=2 shown=length", "<<< 02 07",
      "    reply to DSL_REQ: length 2, too short to carry a status",
      "    cut to two bytes (reply=short, exchange 1)"}},
    {"delay=600",
     {kDeselectSent, ">>> 03 21 07", "    DSL_REQ: length 3, group 21, code 07",
      "recv t=* thread=* handle=7 maximum=255 wait=500 result=-1 shown=none",
      "    no reply within 500 ms (delay=600, exchange 1)"}},
    {"recv-result=0",
     {kDeselectSent, ">>> 03 21 07", "    DSL_REQ: length 3, group 21, code 07",
      "recv t=* thread=* handle=7 maximum=255 wait=500 result=0 shown=length", "<<< 03 07 22",
      "    reply to DSL_REQ: length 3, status 22 (34): no active target (Find_Target first)"}},
};

TEST(Trace, NamesTheFaultsItInjects) {
  for (const Traced_Fault& fault : kTracedFaults) {
    // The version line is the same for each row, so the table leaves it out.
    std::vector<std::string> expected = {"nfcinit-trace 1"};
    expected.insert(expected.end(), fault.lines.begin(), fault.lines.end());
    // The settings are added to the message because all rows share one test.
    EXPECT_EQ(Traced(fault.settings, &Deselect), expected) << fault.settings;
  }
}

}  // namespace
