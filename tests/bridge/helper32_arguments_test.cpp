// How nfcinit-bridge32.exe reads what it is handed (helper32_arguments.h):
// the host's process id and three of its handle values, in decimal, after
// its own name; anything else is refused before any of them is used.
#include "helper32_arguments.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nfcinit_bridge::Handed_Handles;
using nfcinit_bridge::Read_Handed_Handles;

TEST(HelperArguments, ReadsTheHostAndItsThreeHandlesAfterTheProgramsName) {
  struct Row {
    const wchar_t* command_line;
    Handed_Handles handed;
  };
  const Row rows[] = {
      {LR"("C:\Program Files\app\nfcinit-bridge32.exe" 5120 124 128 132)", {5120, 124, 128, 132}},
      {L"nfcinit-bridge32.exe 4 8 12 16", {4, 8, 12, 16}},
      {L"\"C:\\a b\\nfcinit-bridge32.exe\"\t4294967295  8\t12 2147483647  ",
       {4294967295U, 8, 12, 2147483647U}},
      // A process id is no handle: it may have the value of one.
      {L"nfcinit-bridge32.exe 8 4 8 12", {8, 4, 8, 12}},
  };
  for (const Row& row : rows) {
    Handed_Handles handed{};
    ASSERT_TRUE(Read_Handed_Handles(row.command_line, &handed)) << row.command_line;
    EXPECT_EQ(handed.host_id, row.handed.host_id);
    EXPECT_EQ(handed.section, row.handed.section);
    EXPECT_EQ(handed.request_event, row.handed.request_event);
    EXPECT_EQ(handed.reply_event, row.handed.reply_event);
  }
}

TEST(HelperArguments, RefusesAnythingElse) {
  const wchar_t* const refused[] = {
      nullptr,
      L"",
      L"nfcinit-bridge32.exe",                              // nothing handed
      L"nfcinit-bridge32.exe 4 8 12",                       // three numbers
      L"nfcinit-bridge32.exe 4 8 12 16 20",                 // five
      L"nfcinit-bridge32.exe 4 8 12 16 x",                  // something after them
      L"nfcinit-bridge32.exe 0 8 12 16",                    // no process is 0
      L"nfcinit-bridge32.exe 4 8 12 0",                     // no handle is 0
      L"nfcinit-bridge32.exe 4 8 12 4294967296",            // past 32 bits
      L"nfcinit-bridge32.exe 4 8 12 99999999999999999999",  // far past them
      L"nfcinit-bridge32.exe 4 8 12 -16",                   // no sign
      L"nfcinit-bridge32.exe 4 8 12 0x10",                  // decimal only
      L"nfcinit-bridge32.exe 4 8 12 16x",                   // a number is digits alone
      L"\"nfcinit-bridge32.exe 4 8 12 16",                  // the quote never ends
      L"\"nfcinit-bridge32.exe\"4 8 12 16",                 // no space after the name
  };
  for (const wchar_t* command_line : refused) {
    Handed_Handles handed{1, 2, 3, 4};
    EXPECT_FALSE(Read_Handed_Handles(command_line, &handed))
        << (command_line != nullptr ? command_line : L"(null)");
  }
}

// The three handles are three: each pair of them, the same value, is
// refused; and so is a pseudo handle in each place.
TEST(HelperArguments, RefusesTheSameHandleTwiceAndPseudoHandles) {
  const unsigned kHandles[3] = {8, 12, 16};
  for (int first = 0; first < 3; ++first) {
    for (int second = first + 1; second < 3; ++second) {
      unsigned values[3] = {kHandles[0], kHandles[1], kHandles[2]};
      values[second] = values[first];
      const std::wstring line = L"nfcinit-bridge32.exe 4 " + std::to_wstring(values[0]) + L" " +
                                std::to_wstring(values[1]) + L" " + std::to_wstring(values[2]);
      Handed_Handles handed{};
      EXPECT_FALSE(Read_Handed_Handles(line.c_str(), &handed)) << line;
    }
  }
  // GetCurrentProcess(), GetCurrentThread() and the token pseudo handles
  // as 32-bit numbers, and the first value past the handles of a table.
  for (const unsigned pseudo : {4294967295U, 4294967294U, 4294967290U, 2147483648U}) {
    for (int at = 0; at < 3; ++at) {
      unsigned values[3] = {kHandles[0], kHandles[1], kHandles[2]};
      values[at] = pseudo;
      const std::wstring line = L"nfcinit-bridge32.exe 4 " + std::to_wstring(values[0]) + L" " +
                                std::to_wstring(values[1]) + L" " + std::to_wstring(values[2]);
      Handed_Handles handed{};
      EXPECT_FALSE(Read_Handed_Handles(line.c_str(), &handed)) << line;
    }
  }
}

}  // namespace
