// The text of a trace as UTF-8, which every string of a pcapng capture
// must be.  The tracer writes paths in Windows' ANSI code page and names
// it in its header (header code-page 1252); text of a trace that names
// none, or one this system cannot read, is read by the rule: kept as it is
// when it is well-formed UTF-8 (as nfcinit's own traces are), else read as
// Windows-1252, the ANSI code page of Western Windows (as a tracer of 1.1.0
// or before wrote it there).
#ifndef NFCINIT_CLI_TRACE_TRACE_TEXT_H
#define NFCINIT_CLI_TRACE_TRACE_TEXT_H

#include <string>
#include <string_view>

// No code page named: the rule alone.
constexpr unsigned kNoCodePage = 0;

// text of code_page, as UTF-8.
//   "caf\xe9", 1252 or kNoCodePage     "café"
//   "\x83\x65\x83\x58\x83\x67", 932    "テスト"
std::string Utf8_From_Code_Page(std::string_view text, unsigned code_page);

// The code page of nfcinit's command line: Windows' ANSI code page for
// nfcinit.exe; natively none (the rule).
unsigned Command_Line_Code_Page();

#endif
