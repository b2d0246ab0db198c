// What the tracer has to say outside its trace: through
// OutputDebugStringA always, and on the host's console (standard error)
// when the trace cannot hold it, so that a trace nobody gets is never
// silent.
#ifndef NFCINIT_TRACER_REPORT_H
#define NFCINIT_TRACER_REPORT_H

#include <windows.h>

#include <string>

// "Access is denied (error 5)": Windows' text for code, which the caller
// took from GetLastError() right after the call that failed.
std::string Windows_Error_Text(DWORD code);

// Sends "nfcinit tracer: LINE" to OutputDebugStringA and, with on_console,
// to standard error too, when the host has one.
void Report(const std::string& line, bool on_console);

#endif
