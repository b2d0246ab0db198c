/*
 * Keeps the running totals of one test program and turns them into its exit code. Failures are
 * printed and flushed as they happen, so they survive a later crash; passes are only counted. A
 * static object installs the crash handler before main, and the handler reports the current
 * context.
 */
#include "wine_ok.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

int passed, failed;
const char* context = "start-up";

LONG WINAPI Report_Crash(EXCEPTION_POINTERS* exception) {
  std::printf("Test failed: crashed with exception %08lx at %p while running %s\n",
              exception->ExceptionRecord->ExceptionCode,
              exception->ExceptionRecord->ExceptionAddress, context);
  std::fflush(stdout);
  ExitProcess(1);
}

struct Crash_Reporter {
  Crash_Reporter() { SetUnhandledExceptionFilter(&Report_Crash); }
} crash_reporter;

}  // namespace

bool ok_at(const char* file, int line, bool condition, const char* format, ...) {
  if (condition) {
    ++passed;
    return true;
  }
  ++failed;
  std::printf("%s:%d: Test failed: ", file, line);
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  std::printf("\n");
  std::fflush(stdout);
  return false;
}

void fail_located(const char* located_message) {
  ++failed;
  std::printf("%s\n", located_message);
  std::fflush(stdout);
}

void pass_check() { ++passed; }

// Keeps the pointer, not a copy: the text must live until the next call replaces it.
void set_context(const char* what) { context = what; }

int finish_checks() {
  std::printf("%d passed, %d failed\n", passed, failed);
  // A run that checked nothing fails too.
  return failed == 0 && passed > 0 ? 0 : 1;
}
