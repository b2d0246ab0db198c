// Runs every request case against the library linked into this binary.
#include <gtest/gtest.h>

#include "../cases/case_runner.h"

namespace {

const Operations kLibrary = {&Find_Target, &DEP_REQ, &RLS_REQ, &DSL_REQ, &WUP_REQ, &Target};
const Fake_Api kFake = {&Fake_Reset,     &Fake_Send_Count, &Fake_Recv_Count,
                        &Fake_Send_Call, &Fake_Recv_Call,  &Fake_Set_Send_Hook};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  std::string error;
  if (!Load_Cases(NFCINIT_CASES_FILE, &cases, &error)) ADD_FAILURE() << error;
  return cases;
}

const Case* Named(const std::vector<Case>& cases, const std::string& name) {
  for (const Case& c : cases)
    if (c.name == name) return &c;
  return nullptr;
}

class RequestCase : public testing::TestWithParam<Case> {};

TEST_P(RequestCase, Runs) {
  for (const std::string& failure : Run_Case(GetParam(), kLibrary, kFake)) ADD_FAILURE() << failure;
}

// The case's own name, which no edit elsewhere in the file changes.
std::string Test_Name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Requests, RequestCase, testing::ValuesIn(Cases()), Test_Name);

// The runner must catch a wrong frame, a wrong result, a wrong out buffer
// and a library left taken; otherwise every case above would pass
// vacuously.
int NFCINIT_CALL Deselect_As_Wake_Up(int handle) { return WUP_REQ(handle); }
int NFCINIT_CALL Status_Plus_One(int handle) { return DSL_REQ(handle) + 1; }
// What a library left taken answers: -1 before any transfer.
int NFCINIT_CALL Refused_As_If_Taken(int /*handle*/) { return NFCINIT_FAILED; }
int NFCINIT_CALL Target_Without_Copy(int handle, unsigned char* out) {
  unsigned char ignored[256];
  (void)out;
  return Target(handle, ignored);
}

TEST(CaseRunner, ReportsWrongFramesResultsOutputAndATakenLibrary) {
  const std::vector<Case> cases = Cases();
  const Case* deselect = Named(cases, "DeselectAndWakeUpSendThreeBytes");
  const Case* target = Named(cases, "TargetCopiesTheWholeReply");
  ASSERT_NE(deselect, nullptr);
  ASSERT_NE(target, nullptr);

  Operations wrong_frame = kLibrary;
  wrong_frame.dsl_req = &Deselect_As_Wake_Up;
  Operations wrong_result = kLibrary;
  wrong_result.dsl_req = &Status_Plus_One;
  Operations no_copy = kLibrary;
  no_copy.target = &Target_Without_Copy;
  Operations left_taken = kLibrary;
  left_taken.dsl_req = &Refused_As_If_Taken;

  const auto has = [](const std::vector<std::string>& failures, const char* text) {
    for (const std::string& f : failures)
      if (f.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(Run_Case(*deselect, wrong_frame, kFake), "frame sent"));
  EXPECT_TRUE(has(Run_Case(*deselect, wrong_result, kFake), "result: expected 0, got 1"));
  EXPECT_TRUE(has(Run_Case(*target, no_copy, kFake), "out"));
  EXPECT_TRUE(has(Run_Case(*target, left_taken, kFake),
                  "the library is not free after the case: a DSL_REQ made next never reached"));
}

}  // namespace
