/*
 * Turns each word of a command line into a call through a table of function pointers and prints
 * one line about each call. Run_Steps takes the words in order: session runs the whole kSession
 * table, a word that Find_Step knows runs one entry of it, and what is left goes to the caller's
 * extra step. Run_Step fetches the bridge's error text straight after the call, before it prints,
 * so that the text belongs to that call. Output leaves through Printer in small pieces, and digits
 * and comparisons are done by hand.
 */
#include "session_steps.h"

namespace {

// Call picks the arguments by word, while operation is just the printed label, which is why dep0
// and dep1 can share one.
struct Step {
  const char* word;
  const char* operation;
};

// The session of cli/session.cpp, in its order.
const Step kSession[] = {{"find", "Find_Target"}, {"target", "Target"}, {"dep0", "DEP_REQ"},
                         {"dsl", "DSL_REQ"},      {"wup", "WUP_REQ"},   {"dep1", "DEP_REQ"},
                         {"rls", "RLS_REQ"}};

// Bytes Target's out holds before the call, to tell what it wrote.
constexpr unsigned char kUntouched = 0x5a;

class Printer {
 public:
  explicit Printer(Write_Text write) : write_(write) {}
  void Text(const char* text) const { write_(text); }
  void Number(int value) const {
    // The longest int, -2147483648, needs a sign, ten digits and the terminator: 12.
    char digits[12];
    int at = 11;
    digits[at] = '\0';
    // Negating as unsigned keeps the lowest int defined: -2147483648 becomes 2147483648, which no
    // int can hold.
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The body runs before the test so that 0 still prints one digit.
    do {
      digits[--at] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--at] = '-';
    write_(digits + at);
  }
  void Bytes(const unsigned char* bytes, unsigned count) const {
    static const char kHex[] = "0123456789abcdef";
    for (unsigned i = 0; i < count; ++i) {
      // The first byte is printed from byte + 1, because its element 0 is a terminator and would
      // end the text at once.
      const char byte[4] = {i == 0 ? '\0' : ' ', kHex[bytes[i] >> 4], kHex[bytes[i] & 15], '\0'};
      write_(i == 0 ? byte + 1 : byte);
    }
  }

 private:
  Write_Text write_;
};

bool Same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// "dsl:14" -> the step dsl, handle 14; false when the word is none.
const Step* Find_Step(const char* word, int* handle) {
  char name[16];
  unsigned length = 0;
  // A word longer than 15 characters is cut, and still matches no step, as the longest step word
  // has six.
  while (word[length] != '\0' && word[length] != ':' && length + 1 < sizeof name) {
    name[length] = word[length];
    ++length;
  }
  name[length] = '\0';
  *handle = 0;
  // For dsl:14 the handle goes from 0 to 1 to 14. Reading ends at the first character that is no
  // digit, so a bare dsl: gives 0.
  if (word[length] == ':')
    for (const char* digit = word + length + 1; *digit >= '0' && *digit <= '9'; ++digit)
      *handle = *handle * 10 + (*digit - '0');
  for (const Step& step : kSession)
    if (Same(name, step.word)) return &step;
  return nullptr;
}

int Call(const Bridge_Operations& operations, const Step& step, int handle, unsigned char* out) {
  static unsigned char hello[] = {0x68, 0x65, 0x6c, 0x6c, 0x6f};
  static unsigned char world[] = {0x77, 0x6f, 0x72, 0x6c, 0x64};
  if (Same(step.word, "find"))
    return operations.find_target(handle, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (Same(step.word, "target")) return operations.target(handle, out);
  if (Same(step.word, "dep0")) return operations.dep_req(handle, 0, 0, 0, sizeof hello, hello);
  if (Same(step.word, "dsl")) return operations.dsl_req(handle);
  if (Same(step.word, "wup")) return operations.wup_req(handle);
  if (Same(step.word, "dep1")) return operations.dep_req(handle, 1, 0, 0, sizeof world, world);
  // Just rls is left here, since each Step comes from kSession and its other words are handled
  // above.
  return operations.rls_req(handle, 0, 0);
}

// One call and its line; its result.
int Run_Step(const Bridge_Operations& operations, const Step& step, int handle,
             const Printer& print) {
  unsigned char out[255];
  for (unsigned char& byte : out) byte = kUntouched;
  const int result = Call(operations, step, handle, out);
  const char* reason = operations.bridge_error();
  print.Text(step.operation);
  print.Text(": ");
  print.Number(result);
  if (result == NFCINIT_FAILED) {
    print.Text(" (");
    print.Text(reason);
    print.Text(")");
  } else if (reason[0] != '\0') {
    print.Text(" (but a bridge reason: ");
    print.Text(reason);
    print.Text(")");
  }
  if (Same(step.word, "target") && result == 0) {
    print.Text(" (");
    // The reply's first byte is its length and counts itself: 11 hex prints 17 bytes. It is at
    // most 255, the size of out.
    print.Bytes(out, out[0]);
    print.Text(")");
    for (unsigned i = out[0]; i < sizeof out; ++i)
      if (out[i] != kUntouched) {
        print.Text(" (and out written past the reply)");
        break;
      }
  }
  print.Text("\n");
  return result;
}

}  // namespace

int Run_Steps(const Bridge_Operations& operations, int count, const char* const* words,
              Write_Text write, Extra_Step extra) {
  const Printer print(write);
  bool passed = true;
  for (int i = 0; i < count; ++i) {
    int handle = 0;
    if (Same(words[i], "session")) {
      for (const Step& step : kSession)
        if (Run_Step(operations, step, 0, print) != 0) {
          // Ends this session only; the words after it are still run.
          passed = false;
          break;
        }
    } else if (const Step* step = Find_Step(words[i], &handle)) {
      // The call is made even after an earlier failure, and &= keeps that failure for the exit
      // code.
      passed &= Run_Step(operations, *step, handle, print) == 0;
    } else if (extra == nullptr || !extra(words[i], &passed)) {
      // An unknown word ends the run at once, though the calls of the words before it have been
      // made.
      print.Text("no such step: ");
      print.Text(words[i]);
      print.Text("\n");
      return 2;
    }
  }
  return passed ? 0 : 1;
}
