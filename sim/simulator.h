// Controls of the simulated module, beside the Ant_Send and Ant_Recv it
// answers.  Hosts normally need none of them: the module reads its
// settings from the NFCINIT_SIM environment variable at the first transfer.
#ifndef NFCINIT_SIM_SIMULATOR_H
#define NFCINIT_SIM_SIMULATOR_H

#include <string>
#include <string_view>

// C names, so that a Windows host finds Sim_Set_Trace in the stand-in
// ANTINTERFACE.DLL with GetProcAddress.
extern "C" {

// Called with each trace line (no newline), in the trace format of
// docs/trace-format.md: for each transfer its record line ("send t=0 ..."),
// its bytes (">>> 08 21 03 ...", "<<< 06 03 00 ...") and its fields.  It is
// called while the module takes one caller's turn (antenna.cpp), so a
// record's lines come in a row; it must not call the module itself.
typedef void (*Sim_Trace_Sink)(const char* line, void* context);

// Sends the trace to sink from now on, starting with the format's version
// line; null stops it (the trace setting then still writes to standard
// error).
void Sim_Set_Trace(Sim_Trace_Sink sink, void* context);
}

// Applies settings (the syntax of settings.h) in place of NFCINIT_SIM and
// starts the module afresh: no target found, no reply pending, exchanges
// counted from 1 again.  Returns "" or what is wrong with the settings; in
// that case every transfer fails until a good setting is applied.
std::string Sim_Configure(std::string_view settings);

#endif
