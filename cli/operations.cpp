// One subcommand per operation: read the arguments, make the call, print
// the result with its meaning (or, with --json, one object a line).
#include <iostream>

#include "json.h"
#include "status_codes.h"
#include "subcommands.h"

namespace {

std::string Parameter_Name(int index) { return "P" + std::to_string(index); }

using Arguments = std::vector<std::pair<std::string, std::string>>;

// Builds one JSON object by joining text. Context() and the argument values go in unquoted, so
// they must already be valid JSON: callers pass std::to_string numbers or Json_Bytes output. For
// rls 1 2 the arguments part reads "arguments":{"p1":1,"p2":2}.
std::string Json_Line(const Host& host, const std::string& operation, int result,
                      const std::string& meaning) {
  const Operation_Record& record = host.Record();
  std::string line = "{\"operation\":" + Json_String(operation);
  if (!host.Context().empty()) line += "," + host.Context();
  line += ",\"arguments\":{";
  for (std::size_t i = 0; i < record.arguments.size(); ++i)
    line += (i == 0 ? "" : ",") + Json_String(record.arguments[i].first) + ":" +
            record.arguments[i].second;
  line += "},\"sent\":" + Json_Bytes(record.sent) + ",\"received\":" + Json_Bytes(record.received) +
          ",\"result\":" + std::to_string(result) + ",\"meaning\":" + Json_String(meaning);
  // Target_Command fills this in on success; where it is unset the key is left out rather than
  // given an empty value.
  if (record.copied) line += ",\"copied\":" + Json_Bytes(record.copied);
  return line + "}";
}

}  // namespace

// Sorts a result into three endings: 0 is success, 1 to 255 a module status, and everything else,
// -1 as well as 256, a failed transfer. The outcome starts as the last of these, so that branch
// only has to set the text.
Outcome Report_Result(Host& host, const std::string& operation, int result) {
  std::string meaning;
  Outcome outcome = Outcome::kFailedTransfer;
  if (result == 0) {
    meaning = "success (0)";
    outcome = Outcome::kSuccess;
  } else if (result > 0 && result <= 255) {
    const auto status = static_cast<unsigned char>(result);
    meaning = "module status " + Hex_Byte(status) + " (" + std::to_string(result) + ")";
    // A meaning is looked up only for the simulated module, and may be null for a status without
    // one; the number then stands alone.
    const char* known = host.Simulated() ? Status_Meaning(status) : nullptr;
    if (known != nullptr) meaning += ", in the simulated module: " + std::string(known);
    outcome = Outcome::kModuleStatus;
  } else {
    meaning = "failed transfer (" + std::to_string(result) +
              "): the frame was not taken whole, no reply came, or the reply had no status";
  }
  // Built even with --json, because the host keeps this plain form as its last result whichever
  // form is printed.
  const std::string line = operation + ": " + meaning;
  std::cout << (host.Options().json ? Json_Line(host, operation, result, meaning) : line) << '\n';
  host.Set_Last_Result(line);
  return outcome;
}

// find-target P1 P2 P3 P4 P5 P6 P7 P8 [DATA...]
Outcome Find_Target_Command(Host& host, const Words& words) {
  // The cast gives the largest size_t, so this call sets no upper limit; the length of DATA is
  // limited in Parse_Data below.
  Expect_Arguments(words, 8, static_cast<std::size_t>(-1), "P1 P2 P3 P4 P5 P6 P7 P8 [DATA...]");
  unsigned char p[8];
  Arguments arguments;
  for (int i = 0; i < 8; ++i) {
    // words[0] is the subcommand itself, so P1 is words[1] and DATA starts at words[9]. Parsing
    // comes before the library is asked for and the operation begun, so neither happens if a word
    // is refused by an exception.
    p[i] =
        Parse_Byte(words[static_cast<std::size_t>(i) + 1], words[0] + ": " + Parameter_Name(i + 1));
    arguments.emplace_back("p" + std::to_string(i + 1), std::to_string(p[i]));
  }
  Bytes data = Parse_Data(words, 9, NFCINIT_FIND_TARGET_MAX_DATA, words[0]);
  arguments.emplace_back("data", Json_Bytes(data));
  const Nfcinit_Library& library = host.Library();
  host.Begin_Operation(arguments);
  // The length is passed in one byte, so NFCINIT_FIND_TARGET_MAX_DATA must not exceed 255: 256
  // bytes would be announced as 0.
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
  // DATA starts after MODE, P1 and P2. As in Find_Target_Command, the limit has to fit the
  // one-byte length passed to dep_req.
  Bytes data = Parse_Data(words, 4, NFCINIT_DEP_MAX_DATA, words[0]);
  const Nfcinit_Library& library = host.Library();
  host.Begin_Operation({{"mode", std::to_string(mode)},
                        {"p1", std::to_string(p1)},
                        {"p2", std::to_string(p2)},
                        {"data", Json_Bytes(data)}});
  const int result = library.dep_req(host.Handle(), mode, p1, p2,
                                     static_cast<unsigned char>(data.size()), data.data());
  return Report_Result(host, "DEP_REQ", result);
}

Outcome Dsl_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  const Nfcinit_Library& library = host.Library();
  // The empty list makes the JSON line show "arguments":{}, so the key is present for operations
  // without parameters too.
  host.Begin_Operation({});
  return Report_Result(host, "DSL_REQ", library.dsl_req(host.Handle()));
}

Outcome Wup_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  const Nfcinit_Library& library = host.Library();
  host.Begin_Operation({});
  return Report_Result(host, "WUP_REQ", library.wup_req(host.Handle()));
}

// rls P1 P2
Outcome Rls_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 2, 2, "P1 P2");
  const unsigned char p1 = Parse_Byte(words[1], words[0] + ": P1");
  const unsigned char p2 = Parse_Byte(words[2], words[0] + ": P2");
  const Nfcinit_Library& library = host.Library();
  host.Begin_Operation({{"p1", std::to_string(p1)}, {"p2", std::to_string(p2)}});
  return Report_Result(host, "RLS_REQ", library.rls_req(host.Handle(), p1, p2));
}

// On success also prints the reply as the library copied it out, except
// in a session.
Outcome Target_Command(Host& host, const Words& words) {
  Expect_Arguments(words, 0, 0, "");
  // The first byte of the reply is its length and counts itself: 3 means reply[0] to reply[2]. 255
  // bytes hold the longest length a byte can state, and the zeros give length 0 if the call writes
  // nothing.
  unsigned char reply[255] = {};
  const Nfcinit_Library& library = host.Library();
  host.Begin_Operation({});
  const int result = library.target(host.Handle(), reply);
  // Has to come before Report_Result, which prints the record's copied bytes in the JSON line.
  if (result == 0) host.Record().copied = Bytes(reply, reply + reply[0]);
  const Outcome outcome = Report_Result(host, "Target", result);
  // With --json the same bytes are already in the object's "copied" member, and a second line
  // would break the one object a line.
  if (result == 0 && !host.Options().json && !host.In_Session())
    std::cout << "reply (" << int{reply[0]} << "): " << Hex_Bytes(reply, reply[0]) << '\n';
  return outcome;
}
