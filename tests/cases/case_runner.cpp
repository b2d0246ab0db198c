/*
 * Reads a line-based text into Case and Step records and plays them against a set of operations
 * with a scripted antenna behind them. Load_Cases strips comments and splits each line, and
 * Parse_Line adds it to the last case or its last call, so the order of lines decides what belongs
 * to what. Run_Step scripts the fake, makes the call and compares the result, the antenna calls
 * and the buffers, collecting a message for each mismatch. Run_Case plays the steps in order and
 * ends with one more call that shows the library still works.
 */
#include "case_runner.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "test_hex.h"

namespace {

// Words are parted by any run of white space, so a blank line gives an empty vector, which
// Load_Cases skips.
std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Base 0 takes decimal, 0x hex and octal with a leading zero: 010 is 8. The whole word must be
// used up, and value is left alone on failure.
bool Parse_Number(const std::string& word, int* value) {
  // From an empty word strtol reads nothing and leaves end at the terminator, so the check below
  // would take it for 0.
  if (word.empty()) return false;
  char* end = nullptr;
  const long parsed = std::strtol(word.c_str(), &end, 0);
  if (*end != '\0') return false;
  *value = static_cast<int>(parsed);
  return true;
}

// One byte argument: exactly one byte of hex.
bool Parse_Byte(const std::string& word, unsigned char* value) {
  // One word can hold several bytes, so the count is checked as well: aabb is two bytes and is
  // refused.
  Bytes bytes;
  if (Parse_Hex(word, &bytes) != Hex_Error::kNone || bytes.size() != 1) return false;
  *value = bytes[0];
  return true;
}

// The words from first on, as the test tables write bytes (test_hex.h).
bool Parse_Bytes(const std::vector<std::string>& words, size_t first,
                 std::vector<unsigned char>* bytes) {
  // The bytes are appended. With no words left this succeeds and adds nothing, so an empty list is
  // no error here.
  for (size_t i = first; i < words.size(); ++i)
    if (!Parse_Test_Hex(words[i], bytes)) return false;
  return true;
}

// What the parser must know of an operation: how many one-byte arguments follow the handle, and
// whether a data part after the colon is allowed.
struct Signature {
  const char* name;
  size_t byte_arguments;
  bool has_buffer;
};

// The counts must agree with Invoke, which indexes call.arguments without a check: Find_Target
// reads a[0] to a[8], hence 9.
const Signature kSignatures[] = {
    {"Find_Target", 9, true}, {"DEP_REQ", 4, true},  {"RLS_REQ", 2, false},
    {"DSL_REQ", 0, false},    {"WUP_REQ", 0, false}, {"Target", 0, true},
};

const Signature* Find_Signature(const std::string& name) {
  for (const Signature& signature : kSignatures)
    if (name == signature.name) return &signature;
  return nullptr;
}

// OP HANDLE BYTE... [: null | : HEX...]
bool Parse_Call(const std::vector<std::string>& words, size_t first, int line, Call* call,
                std::string* what) {
  // Here and below the comma expression stores the message and then returns false.
  if (words.size() < first + 2) return (*what = "expected OPERATION HANDLE ..."), false;
  const Signature* signature = Find_Signature(words[first]);
  if (!signature) return (*what = "unknown operation " + words[first]), false;
  call->line = line;
  call->operation = words[first];
  if (!Parse_Number(words[first + 1], &call->handle)) return (*what = "bad handle"), false;
  // The byte arguments run up to the colon or the end of the line. DEP_REQ 7 00 11 22 03 : aa bb
  // cc gives handle 7, four arguments and three data bytes. The handle is read by Parse_Number and
  // the arguments as hex, so 10 is ten in one place and sixteen in the other.
  size_t i = first + 2;
  for (; i < words.size() && words[i] != ":"; ++i) {
    unsigned char byte = 0;
    if (!Parse_Byte(words[i], &byte)) return (*what = "bad byte argument " + words[i]), false;
    call->arguments.push_back(byte);
  }
  if (call->arguments.size() != signature->byte_arguments)
    return (*what = call->operation + " takes " + std::to_string(signature->byte_arguments) +
                    " byte arguments"),
           false;
  // Without a colon data stays empty and null_buffer false, so Invoke passes a valid pointer and
  // not null.
  if (i == words.size()) return true;
  if (!signature->has_buffer) return (*what = call->operation + " takes no buffer"), false;
  if (i + 2 == words.size() && words[i + 1] == "null") {
    call->null_buffer = true;
    return true;
  }
  if (!Parse_Bytes(words, i + 1, &call->data)) return (*what = "bad data bytes"), false;
  return true;
}

// Needs at least one word, as words[0] is read unchecked. A case line opens a case, a call line
// opens a step in the last case, and the other keywords change the last step.
bool Parse_Line(const std::vector<std::string>& words, int line, std::vector<Case>* cases,
                const std::string& path, std::string* what) {
  const std::string& key = words[0];
  if (key == "case") {
    Case next;
    next.file = path;
    next.line = line;
    if (words.size() < 3) return (*what = "expected case NAME DESCRIPTION..."), false;
    next.name = words[1];
    // isalnum is undefined for negative values other than EOF, hence the cast before the test.
    for (const char c : next.name)
      if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_')
        return (*what = "a case NAME is letters, digits and _ only: " + next.name), false;
    for (const Case& earlier : *cases)
      if (earlier.name == next.name)
        return (*what =
                    "case " + next.name + " is already at line " + std::to_string(earlier.line)),
               false;
    for (size_t i = 2; i < words.size(); ++i) next.description += (i > 2 ? " " : "") + words[i];
    cases->push_back(next);
    return true;
  }
  if (cases->empty()) return (*what = "expected 'case' first"), false;
  std::vector<Step>& steps = cases->back().steps;
  if (key == "call") {
    Step step;
    if (!Parse_Call(words, 1, line, &step.call, what)) return false;
    steps.push_back(step);
    return true;
  }
  if (steps.empty()) return (*what = "expected 'call' first"), false;
  Step& step = steps.back();
  const bool none = words.size() == 2 && words[1] == "none";
  if (key == "sent") {
    // With none, Run_Step expects no Ant_Send at all; otherwise it expects exactly one, with these
    // bytes.
    step.expect_send = !none;
    return none || Parse_Bytes(words, 1, &step.sent) || (*what = "bad frame bytes", false);
  }
  if (key == "reply") {
    return none || Parse_Bytes(words, 1, &step.reply) || (*what = "bad reply bytes", false);
  }
  if (key == "out") {
    step.out_given = !(words.size() == 2 && words[1] == "untouched");
    return !step.out_given || Parse_Bytes(words, 1, &step.out) || (*what = "bad out bytes", false);
  }
  // Points at the field the keyword fills, so that three keywords share one number check. The
  // given flags tell an explicit 0 from an absent line, for which Run_Step derives the value from
  // the byte counts.
  int* number = nullptr;
  if (key == "send-returns") {
    step.send_result_given = true;
    number = &step.send_result;
  } else if (key == "recv-returns") {
    step.recv_result_given = true;
    number = &step.recv_result;
  } else if (key == "result") {
    // Stays 0 when there is no result line; a mismatch is then reported at the call's line, and
    // the expected result is 0.
    step.result_line = line;
    number = &step.result;
  }
  if (number) {
    if (words.size() != 2 || !Parse_Number(words[1], number)) return (*what = "bad number"), false;
    return true;
  }
  if (key == "reenter") {
    // reenter OP HANDLE ... -> RESULT
    if (words.size() < 4 || words[words.size() - 2] != "->")
      return (*what = "expected reenter OPERATION HANDLE ... -> RESULT"), false;
    // Drops the arrow and the result but keeps the keyword, which is why Parse_Call starts at word
    // 1.
    const std::vector<std::string> call_words(words.begin(), words.end() - 2);
    step.reenter_given = true;
    return Parse_Call(call_words, 1, line, &step.reenter, what) &&
           (Parse_Number(words.back(), &step.reenter_result) || (*what = "bad result", false));
  }
  return (*what = "unknown keyword " + key), false;
}

// Out buffers are pre-filled with this, so untouched bytes can be told apart.
constexpr unsigned char kCanary = 0xEE;
// One more than the 255 bytes that Ant_Recv is asked for, so a canary remains even behind the
// longest reply.
constexpr size_t kOutSize = 256;

// Target is the one operation that writes to out; the others that take a buffer get the data
// block. The argument counts were checked by Parse_Call, so the indexes below are in range.
int Invoke(const Call& call, const Operations& operations, unsigned char* out) {
  const std::vector<unsigned char>& a = call.arguments;
  // The data block lives in a buffer of exactly its own size, so a read past
  // it shows under AddressSanitizer.
  std::vector<unsigned char> data(call.data);
  unsigned char* buffer = call.null_buffer ? nullptr : data.empty() ? nullptr : data.data();
  // data() of an empty vector may be null, so an empty block is passed as the address of a real
  // byte. The operation then sees null only where the case asks for it.
  if (!call.null_buffer && data.empty()) {
    static unsigned char no_data;
    buffer = &no_data;
  }
  if (call.operation == "Find_Target")
    return operations.find_target(call.handle, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                  buffer);
  if (call.operation == "DEP_REQ")
    return operations.dep_req(call.handle, a[0], a[1], a[2], a[3], buffer);
  if (call.operation == "RLS_REQ") return operations.rls_req(call.handle, a[0], a[1]);
  if (call.operation == "DSL_REQ") return operations.dsl_req(call.handle);
  if (call.operation == "WUP_REQ") return operations.wup_req(call.handle);
  return operations.target(call.handle, call.null_buffer ? nullptr : out);
}

// Carries the nested call into the hook and its result back out. ran tells a hook that never fired
// from a nested call that returned 0.
struct Reentry {
  const Call* call;
  const Operations* operations;
  int result;
  bool ran;
};

// Runs inside the fake's Ant_Send, while the outer call is still in progress. It has an out buffer
// of its own, so a nested Target cannot disturb the one the outer step checks.
void Reenter(void* context) {
  Reentry* reentry = static_cast<Reentry*>(context);
  unsigned char out[kOutSize];
  std::memset(out, kCanary, sizeof out);
  reentry->result = Invoke(*reentry->call, *reentry->operations, out);
  reentry->ran = true;
}

std::string Where(const Case& test_case, int line) {
  return test_case.file + ":" + std::to_string(line) + ": [" + test_case.name + "] ";
}

// "08 21 03 ..." for a failure message.
std::string Shown(const unsigned char* bytes, size_t count) {
  return count == 0 ? "(nothing)" : Hex_Bytes(bytes, count);
}

void Expect_Bytes(std::vector<std::string>* failures, const std::string& where, const char* what,
                  const std::vector<unsigned char>& expected, const unsigned char* actual,
                  size_t actual_count) {
  // memcmp is skipped for two empty ranges, whose pointers may be null.
  if (expected.size() == actual_count &&
      (actual_count == 0 || std::memcmp(expected.data(), actual, actual_count) == 0))
    return;
  failures->push_back(where + what + "\n  expected: " + Shown(expected.data(), expected.size()) +
                      "\n  actual:   " + Shown(actual, actual_count));
}

// long long holds both int results and unsigned counts, so no value changes its sign in the
// comparison.
void Expect_Int(std::vector<std::string>* failures, const std::string& where, const char* what,
                long long expected, long long actual) {
  if (expected == actual) return;
  failures->push_back(where + what + ": expected " + std::to_string(expected) + ", got " +
                      std::to_string(actual));
}

// A failed check adds its message and the rest still run; only a reply too long for the script
// ends the step early, before the call is made.
void Run_Step(const Case& test_case, const Step& step, const Operations& operations,
              const Fake_Api& fake, std::vector<std::string>* failures) {
  const std::string at_call = Where(test_case, step.call.line);
  Fake_Script script{};
  // Unless the case says otherwise, Ant_Send reports the whole frame as taken: eight bytes after
  // sent give 8.
  script.send_result =
      step.send_result_given ? step.send_result : static_cast<int>(step.sent.size());
  script.recv_result =
      step.recv_result_given ? step.recv_result : static_cast<int>(step.reply.size());
  // The true size of the reply, even when recv-returns makes Ant_Recv report another one.
  script.reply_length = static_cast<int>(step.reply.size());
  if (step.reply.size() > sizeof script.reply) {
    failures->push_back(at_call + "reply longer than the fake can hold");
    return;
  }
  if (!step.reply.empty()) std::memcpy(script.reply, step.reply.data(), step.reply.size());
  fake.reset(&script);

  Reentry reentry{&step.reenter, &operations, 0, false};
  if (step.reenter_given) fake.set_send_hook(&Reenter, &reentry);

  unsigned char out[kOutSize];
  std::memset(out, kCanary, sizeof out);
  const int result = Invoke(step.call, operations, out);

  Expect_Int(failures, Where(test_case, step.result_line ? step.result_line : step.call.line),
             "result", step.result, result);

  // A receive is expected just when Ant_Send reports the full length. For a frame of 8 bytes, a
  // send result of 8 expects one Ant_Recv, while 4 or -1 expects none.
  const bool sent_whole =
      step.expect_send && script.send_result == static_cast<int>(step.sent.size());
  Expect_Int(failures, at_call, "Ant_Send calls", step.expect_send ? 1 : 0, fake.send_count());
  Expect_Int(failures, at_call, "Ant_Recv calls", sent_whole ? 1 : 0, fake.recv_count());
  if (const Fake_Call* send = fake.send_call(0)) {
    Expect_Int(failures, at_call, "Ant_Send handle", step.call.handle, send->handle);
    Expect_Int(failures, at_call, "Ant_Send wait", 500, send->wait);
    // Limits the comparison to kFakeBufferSize bytes, however long the library said the frame was.
    const size_t length = send->length < kFakeBufferSize ? send->length : size_t{kFakeBufferSize};
    Expect_Bytes(failures, at_call, "frame sent", step.sent, send->bytes, length);
  }
  if (const Fake_Call* recv = fake.recv_call(0)) {
    Expect_Int(failures, at_call, "Ant_Recv handle", step.call.handle, recv->handle);
    Expect_Int(failures, at_call, "Ant_Recv maximum", 255, recv->length);
    Expect_Int(failures, at_call, "Ant_Recv wait", 500, recv->wait);
  }

  if (step.call.operation == "Target" && !step.call.null_buffer) {
    // Padding with canaries makes a write past the reply fail just as a wrong byte in it does:
    // three bytes after out expect those and 253 canaries. With no out line the whole buffer must
    // be canaries.
    std::vector<unsigned char> expected(step.out);
    expected.resize(kOutSize, kCanary);
    Expect_Bytes(failures, at_call, step.out_given ? "out" : "out (must be untouched)", expected,
                 out, kOutSize);
  }

  if (step.reenter_given) {
    const std::string at_reenter = Where(test_case, step.reenter.line);
    if (!reentry.ran) {
      failures->push_back(at_reenter + "the nested call never ran (no Ant_Send)");
    } else {
      Expect_Int(failures, at_reenter, "nested call result", step.reenter_result, reentry.result);
    }
  }
}

// Whatever the case did, the library must be free again: a DSL_REQ made
// next reaches the antenna and succeeds.  (An operation that kept the
// areas taken on some path would refuse every call after it.)
void Expect_Library_Free(const Case& test_case, const Operations& operations, const Fake_Api& fake,
                         std::vector<std::string>* failures) {
  // Both lengths are 3: that of the frame of a DSL_REQ, which has no arguments, and that of the
  // reply, whose last byte 00 reports success.
  Fake_Script script{};
  script.send_result = 3;
  script.recv_result = 3;
  script.reply_length = 3;
  const unsigned char reply[] = {0x03, 0x00, 0x00};
  std::memcpy(script.reply, reply, sizeof reply);
  fake.reset(&script);
  const int result = operations.dsl_req(7);
  const std::string where = Where(test_case, test_case.line);
  if (fake.send_count() != 1 || result != 0)
    failures->push_back(where + "the library is not free after the case: a DSL_REQ made next " +
                        (fake.send_count() == 0 ? "never reached the antenna"
                                                : "returned " + std::to_string(result)));
}

}  // namespace

// Adds to cases without clearing it; when a line is refused, the cases read before it stay in the
// vector.
bool Load_Cases(const std::string& path, std::vector<Case>* cases, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot open";
    return false;
  }
  int line = 0;
  for (std::string text; std::getline(in, text);) {
    ++line;
    // A # starts a comment anywhere in a line, so a description cannot contain one.
    const size_t comment = text.find('#');
    if (comment != std::string::npos) text.erase(comment);
    const std::vector<std::string> words = Split(text);
    if (words.empty()) continue;
    std::string what;
    if (!Parse_Line(words, line, cases, path, &what)) {
      *error = path + ":" + std::to_string(line) + ": " + what;
      return false;
    }
  }
  // This can be checked only at the end, since a case gets its calls from the lines after its own.
  for (const Case& test_case : *cases)
    if (test_case.steps.empty()) {
      *error = path + ":" + std::to_string(test_case.line) + ": case has no call";
      return false;
    }
  return true;
}

std::vector<std::string> Run_Case(const Case& test_case, const Operations& operations,
                                  const Fake_Api& fake) {
  std::vector<std::string> failures;
  // Later steps run even when an earlier one failed, so one run can report several lines of the
  // case.
  for (const Step& step : test_case.steps) Run_Step(test_case, step, operations, fake, &failures);
  Expect_Library_Free(test_case, operations, fake, &failures);
  return failures;
}
