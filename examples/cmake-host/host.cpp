// A small host: the session of `nfcinit session`: find a target, query it,
// exchange data, deselect, wake, exchange again, release, printing each
// result ("DEP_REQ: 0").  Exits with 0 when every step succeeds; otherwise
// with the failing step's result: the module's status (1 to 255), or 255
// for NFCINIT_FAILED.  The same source builds for 32-bit hosts
// (nfcinit.dll) and 64-bit ones (nfcinit64.dll, which runs the calls in
// nfcinit.dll through its helper, and says why when a call returned -1
// without reaching nfcinit.dll: that reason is printed beside the -1).
#include "nfcinit.h"

#ifdef HOST_WITHOUT_CRT
// No C runtime, so no printf: the two kernel32 functions that write to
// standard output, declared here (there is no Windows SDK either) and
// imported through kernel32.lib, made from kernel32-*.def (CMakeLists.txt).
extern "C" __declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
extern "C" __declspec(dllimport) int __stdcall WriteFile(void* file, const void* bytes,
                                                         unsigned long count,
                                                         unsigned long* written, void* overlapped);
#else
#include <cstdio>
#endif

namespace {

#ifdef HOST_WITHOUT_CRT
void Print(const char* text) {
  const unsigned long kStandardOutput = static_cast<unsigned long>(-11);
  unsigned long length = 0;
  while (text[length] != '\0') ++length;
  unsigned long written = 0;
  WriteFile(GetStdHandle(kStandardOutput), text, length, &written, nullptr);
}

// result in decimal: -1 to 255.
void Print_Number(int result) {
  char digits[8];
  int at = sizeof digits - 1;
  digits[at] = '\0';
  unsigned value = result < 0 ? 0U - static_cast<unsigned>(result) : static_cast<unsigned>(result);
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (result < 0) digits[--at] = '-';
  Print(digits + at);
}
#else
void Print(const char* text) { std::fputs(text, stdout); }
void Print_Number(int result) { std::printf("%d", result); }
#endif

// "Find_Target: 0", and for a -1 that the bridge gave, its reason too.
void Print_Result(const char* operation, int result) {
  Print(operation);
  Print(": ");
  Print_Number(result);
#ifdef _WIN64
  if (result == NFCINIT_FAILED && Nfcinit_Bridge_Error()[0] != '\0') {
    Print(" (");
    Print(Nfcinit_Bridge_Error());
    Print(")");
  }
#endif
  Print("\n");
}

int Exit_Code(int result) { return result == NFCINIT_FAILED ? 255 : result; }

const int kHandle = 0;  // passed to ANTINTERFACE.DLL as it is
unsigned char hello[] = {'h', 'e', 'l', 'l', 'o'};
unsigned char world[] = {'w', 'o', 'r', 'l', 'd'};
unsigned char reply[255];  // Target copies the module's whole reply here

// The steps, in order; the session stops at the first that does not return 0.
struct Step {
  const char* operation;
  int (*run)();
};
constexpr Step kSteps[] = {
    {"Find_Target", [] { return Find_Target(kHandle, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr); }},
    {"Target", [] { return Target(kHandle, reply); }},
    {"DEP_REQ", [] { return DEP_REQ(kHandle, 0, 0, 0, sizeof hello, hello); }},  // mode 0
    {"DSL_REQ", [] { return DSL_REQ(kHandle); }},
    {"WUP_REQ", [] { return WUP_REQ(kHandle); }},
    {"DEP_REQ", [] { return DEP_REQ(kHandle, 1, 0, 0, sizeof world, world); }},  // mode 1
    {"RLS_REQ", [] { return RLS_REQ(kHandle, 0, 0); }},
};

int Session() {
  for (const Step& step : kSteps) {
    const int result = step.run();
    Print_Result(step.operation, result);
    if (result != 0) return Exit_Code(result);
  }
  return 0;
}

}  // namespace

#ifdef HOST_WITHOUT_CRT
// No C runtime to call main: the process starts here, and what this returns
// is the exit code.
extern "C" int __stdcall host_entry(void) { return Session(); }
#else
int main() { return Session(); }
#endif
