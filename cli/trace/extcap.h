// nfcinit as a Wireshark extcap capture interface: in Wireshark's extcap
// folder, nfcinit (nfcinit.exe) answers Wireshark's queries and, asked to
// capture, follows a trace file as the tracer writes it (trace_follow.h) and
// streams each record to Wireshark's pipe as the packet trace pcapng makes
// of it (trace_pcapng.h), for devtools/wireshark/nfcinit.lua to decode.
//   --extcap-interfaces                 the one interface, named after the
//                                       program ("nfcinit" for nfcinit.exe)
//   --extcap-dlts --extcap-interface I  its link type, LINKTYPE_USER0
//   --extcap-config --extcap-interface I
//                                       its settings: the trace file (by
//                                       default NFCINIT_TRACE_FILE, else the
//                                       tracer's own default), and whether
//                                       only records written from now on
//   --capture --extcap-interface I --fifo PIPE [--trace-file F] [--new]
// The capture ends when Wireshark ends it: SIGTERM, its pipe closed, or on
// Windows the process ended, which leaves nothing half done either, since
// the trace is only read.
#ifndef NFCINIT_CLI_TRACE_EXTCAP_H
#define NFCINIT_CLI_TRACE_EXTCAP_H

#include <string>
#include <vector>

// Whether the command line is Wireshark's: any --extcap-... or --capture.
bool Is_Extcap_Call(const std::vector<std::string>& arguments);

// Runs the call; the exit code (0, or 3 for a call that cannot be
// answered, with one line on standard error, which Wireshark shows).
int Extcap_Main(const std::string& program, const std::vector<std::string>& arguments);

#endif
