// The real antenna interface behind the tracer: found, examined and
// loaded once, at the first transfer.  When it cannot be used, error says
// why in one line and both functions stay null.
#ifndef NFCINIT_TRACER_REAL_ANTENNA_H
#define NFCINIT_TRACER_REAL_ANTENNA_H

#include <windows.h>

#include <string>

typedef int(__stdcall* Ant_Function)(int handle, unsigned int size, unsigned char* buffer,
                                     int wait);

struct Real_Antenna {
  std::string path;  // as found, or as it would have been (ANSI, for the trace)
  Ant_Function send = nullptr;
  Ant_Function recv = nullptr;
  bool simulated = false;  // it is nfcinit's simulated module
  std::string error;       // "" when send and recv are bound
};

// own: the tracer's module.  Reads NFCINIT_REAL_ANTENNA, otherwise takes
// ANTINTERFACE.orig.dll beside the tracer.
Real_Antenna Load_Real_Antenna(HMODULE own);

// A text that only the tracer's own image holds, in a section of its own:
// how a copy of it is recognised from its headers before it could be
// loaded.
extern const char kTracerMark[];

#endif
