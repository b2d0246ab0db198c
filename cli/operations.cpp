// One subcommand per operation: read the arguments, make the call, print
// the result with its meaning.
#include <iostream>

#include "status_codes.h"
#include "subcommands.h"

namespace {

std::string Parameter_Name(int index) { return "P" + std::to_string(index); }

}  // namespace

Outcome Report_Result(Host& host, const std::string& operation, int result) {
  std::string line = operation + ": ";
  Outcome outcome = Outcome::kFailedTransfer;
  if (result == 0) {
    line += "success (0)";
    outcome = Outcome::kSuccess;
  } else if (result > 0 && result <= 255) {
    const auto status = static_cast<unsigned char>(result);
    line += "module status " + Hex_Byte(status) + " (" + std::to_string(result) + ")";
    const char* meaning = host.Simulated() ? Status_Meaning(status) : nullptr;
    if (meaning != nullptr) line += ", in the simulated module: " + std::string(meaning);
    outcome = Outcome::kModuleStatus;
  } else {
    line += "failed transfer (" + std::to_string(result) +
            "): the frame was not taken whole, no reply came, or the reply had no status";
  }
  std::cout << line << '\n';
  host.Set_Last_Result(line);
  return outcome;
}

// find-target P1 P2 P3 P4 P5 P6 P7 P8 [DATA...]
Outcome Find_Target_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 8, static_cast<std::size_t>(-1), "P1 P2 P3 P4 P5 P6 P7 P8 [DATA...]");
  unsigned char p[8];
  for (int i = 0; i < 8; ++i)
    p[i] = Parse_Byte(words[i + 1], words[0] + ": " + Parameter_Name(i + 1));
  Bytes data = Parse_Data(words, 9, NFCINIT_FIND_TARGET_MAX_DATA, words[0]);
  const Nfcinit_Library& library = host.Library();
  const int result =
      library.find_target(host.Handle(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
                          static_cast<unsigned char>(data.size()), data.data());
  return Report_Result(host, "Find_Target", result);
}

// dep MODE P1 P2 [DATA...]
Outcome Dep_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 3, static_cast<std::size_t>(-1), "MODE P1 P2 [DATA...]");
  const unsigned char mode = Parse_Byte(words[1], words[0] + ": MODE");
  const unsigned char p1 = Parse_Byte(words[2], words[0] + ": P1");
  const unsigned char p2 = Parse_Byte(words[3], words[0] + ": P2");
  Bytes data = Parse_Data(words, 4, NFCINIT_DEP_MAX_DATA, words[0]);
  const Nfcinit_Library& library = host.Library();
  const int result = library.dep_req(host.Handle(), mode, p1, p2,
                                     static_cast<unsigned char>(data.size()), data.data());
  return Report_Result(host, "DEP_REQ", result);
}

Outcome Dsl_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  return Report_Result(host, "DSL_REQ", host.Library().dsl_req(host.Handle()));
}

Outcome Wup_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  return Report_Result(host, "WUP_REQ", host.Library().wup_req(host.Handle()));
}

// rls P1 P2
Outcome Rls_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 2, 2, "P1 P2");
  const unsigned char p1 = Parse_Byte(words[1], words[0] + ": P1");
  const unsigned char p2 = Parse_Byte(words[2], words[0] + ": P2");
  return Report_Result(host, "RLS_REQ", host.Library().rls_req(host.Handle(), p1, p2));
}

// On success also prints the reply as the library copied it out.
Outcome Target_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  unsigned char reply[255] = {};
  const int result = host.Library().target(host.Handle(), reply);
  const Outcome outcome = Report_Result(host, "Target", result);
  if (result == 0)
    std::cout << "reply (" << int{reply[0]} << "): " << Hex_Bytes(reply, reply[0]) << '\n';
  return outcome;
}
