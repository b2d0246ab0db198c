// How nfcinit-bridge32.exe reads the handles it is handed (helper32_arguments.h):
// exactly four, in decimal, after its own name; anything else is refused
// before any of them is used.
#include "helper32_arguments.h"

#include <gtest/gtest.h>

namespace {

using nfcinit_bridge::Handed_Handles;
using nfcinit_bridge::Read_Handed_Handles;

TEST(HelperArguments, ReadsTheFourHandlesAfterTheProgramsName) {
  struct Row {
    const wchar_t* command_line;
    Handed_Handles handed;
  };
  const Row rows[] = {
      {LR"("C:\Program Files\app\nfcinit-bridge32.exe" 120 124 128 132)", {120, 124, 128, 132}},
      {L"nfcinit-bridge32.exe 4 8 12 16", {4, 8, 12, 16}},
      {L"\"C:\\a b\\nfcinit-bridge32.exe\"\t4  8\t12 4294967295  ", {4, 8, 12, 4294967295U}},
  };
  for (const Row& row : rows) {
    Handed_Handles handed{};
    ASSERT_TRUE(Read_Handed_Handles(row.command_line, &handed)) << row.command_line;
    EXPECT_EQ(handed.section, row.handed.section);
    EXPECT_EQ(handed.request_event, row.handed.request_event);
    EXPECT_EQ(handed.reply_event, row.handed.reply_event);
    EXPECT_EQ(handed.host_process, row.handed.host_process);
  }
}

TEST(HelperArguments, RefusesAnythingElse) {
  const wchar_t* const refused[] = {
      nullptr,
      L"",
      L"nfcinit-bridge32.exe",                              // nothing handed
      L"nfcinit-bridge32.exe 4 8 12",                       // three handles
      L"nfcinit-bridge32.exe 4 8 12 16 20",                 // five
      L"nfcinit-bridge32.exe 4 8 12 16 x",                  // something after them
      L"nfcinit-bridge32.exe 4 8 12 0",                     // no handle is 0
      L"nfcinit-bridge32.exe 4 8 12 4294967296",            // past 32 bits
      L"nfcinit-bridge32.exe 4 8 12 99999999999999999999",  // far past them
      L"nfcinit-bridge32.exe 4 8 12 -16",                   // no sign
      L"nfcinit-bridge32.exe 4 8 12 0x10",                  // decimal only
      L"nfcinit-bridge32.exe 4 8 12 16x",                   // a number is digits alone
      L"nfcinit-bridge32.exe 4 8 8 16",                     // each handle is another
      L"\"nfcinit-bridge32.exe 4 8 12 16",                  // the quote never ends
      L"\"nfcinit-bridge32.exe\"4 8 12 16",                 // no space after the name
  };
  for (const wchar_t* command_line : refused) {
    Handed_Handles handed{1, 2, 3, 4};
    EXPECT_FALSE(Read_Handed_Handles(command_line, &handed))
        << (command_line != nullptr ? command_line : L"(null)");
  }
}

}  // namespace
