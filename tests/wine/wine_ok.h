// Wine-style checks for the MinGW test hosts:
//   ok(condition, "format", ...)  prints "file:line: Test failed: ..." when
//                                 condition is false, and counts the check.
// Helpers that check on behalf of a caller take the caller's line and use
// ok_at, so a failure points at the table row or call that caused it.
#ifndef NFCINIT_WINE_OK_H
#define NFCINIT_WINE_OK_H

#define ok(condition, ...) ok_at(__FILE__, __LINE__, (condition), __VA_ARGS__)

bool ok_at(const char* file, int line, bool condition, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Prints a failure that already names its "file:line: " and counts it.
void fail_located(const char* located_message);

// Counts one check that passed.
void pass_check();

// Names what is running, for the report of a crash ("Unhandled exception"
// otherwise says nothing about which case).  The crash handler is
// installed before main.
void set_context(const char* what);

// Prints the closing "N passed, N failed" line; the process's exit code.
int finish_checks();

#endif
