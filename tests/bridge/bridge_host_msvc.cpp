// The bridge's 64-bit host built as an MSVC-built one would be: clang-cl for
// x86_64-pc-windows-msvc against include/nfcinit.h, no C runtime, linked
// with nfcinit64.lib, so that Windows binds every call (and
// Nfcinit_Bridge_Error) when it loads the host.  Runs the steps of
// session_steps.h given on its command line.
#include "nfcinit.h"
#include "session_steps.h"

extern "C" {
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* bytes, unsigned long count,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);
}

namespace {

enum { kMostWords = 32, kLineSize = 2048 };

void Write(const char* text) {
  unsigned long length = 0;
  while (text[length] != '\0') ++length;
  unsigned long written = 0;
  WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), text, length, &written, nullptr);
}

// The words after the program's name (quoted or not), split at spaces.
int Split_Words(char* line, const char** words) {
  char* at = line;
  if (*at == '"') {
    for (++at; *at != '\0' && *at != '"';) ++at;
    if (*at == '"') ++at;
  } else {
    while (*at != '\0' && *at != ' ') ++at;
  }
  int count = 0;
  while (*at != '\0' && count < kMostWords) {
    while (*at == ' ' || *at == '\t') *at++ = '\0';
    if (*at == '\0') break;
    words[count++] = at;
    while (*at != '\0' && *at != ' ' && *at != '\t') ++at;
  }
  return count;
}

char line[kLineSize];

}  // namespace

extern "C" int start() {
  const char* source = GetCommandLineA();
  unsigned length = 0;
  for (; source[length] != '\0' && length + 1 < kLineSize; ++length) line[length] = source[length];
  line[length] = '\0';
  const char* words[kMostWords];
  const int count = Split_Words(line, words);
  const Bridge_Operations operations = {
      &Find_Target, &DEP_REQ, &RLS_REQ, &DSL_REQ, &WUP_REQ, &Target, &Nfcinit_Bridge_Error};
  return Run_Steps(operations, count, words, &Write, nullptr);
}
