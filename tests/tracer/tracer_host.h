// What the tracer's test hosts share: each case gets a folder of its own
// below "cases" with a copy of the tracer (a module of its own, loaded
// fresh) and whatever stands in for the real antenna interface there.
// Run in the folder that holds tracer.dll, recording.dll, other.dll and
// simulated.dll.
#ifndef NFCINIT_TESTS_TRACER_TRACER_HOST_H
#define NFCINIT_TESTS_TRACER_TRACER_HOST_H

#include <windows.h>

#include <string>

#include "recording_antenna.h"
#include "trace_format.h"

typedef int(__stdcall* Ant_Function)(int, unsigned int, unsigned char*, int);

struct Tracer_Under_Test {
  HMODULE module = nullptr;
  Ant_Function send = nullptr;
  Ant_Function recv = nullptr;
};

// The tracer's two functions in the module loaded from path (a full path,
// or one in the \\?\ form); both null when it does not load.
Tracer_Under_Test Load_Tracer_At(const std::wstring& path);

struct Recording {
  HMODULE module = nullptr;
  Recording_Script_Function script = nullptr;
  Recording_Calls_Function calls = nullptr;
  Recording_Most_Inside_Function most_inside = nullptr;
};

// The controls of the recording antenna loaded as module (may be null).
Recording Bind_Recording(HMODULE module);

std::string Full_Path(const std::string& path);

// A fresh folder for one case, with the tracer in it as ANTINTERFACE.dll.
std::string Case_Folder(const std::string& name);

// Reads the trace text; ok_at's check at line says whether it parsed.
bool Parse_Trace_Text(const std::string& text, const std::string& where, Parsed_Trace* trace,
                      int line);

#endif
