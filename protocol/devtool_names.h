/* The names the development tools answer to, written once: the environment
 * variables they read, the files the tracer looks for, and the names in
 * their version resources, by which nfcinit check tells them from the
 * module's own antenna interface.  Only #defines of strings, so that the
 * version resources (cmake/devtool.rc.in, compiled by windres) take them
 * too. */
#ifndef NFCINIT_PROTOCOL_DEVTOOL_NAMES_H
#define NFCINIT_PROTOCOL_DEVTOOL_NAMES_H

/* The simulated module's settings (sim/settings.h). */
#define NFCINIT_SIM_VARIABLE "NFCINIT_SIM"

/* The tracing ANTINTERFACE.DLL: the real antenna interface it forwards to
 * (else NFCINIT_RENAMED_ANTENNA beside it), and the file it appends its
 * trace to (else NFCINIT_DEFAULT_TRACE_NAME in the user's temporary
 * folder). */
#define NFCINIT_REAL_ANTENNA_VARIABLE "NFCINIT_REAL_ANTENNA"
#define NFCINIT_TRACE_FILE_VARIABLE "NFCINIT_TRACE_FILE"
#define NFCINIT_RENAMED_ANTENNA "ANTINTERFACE.orig.dll"
#define NFCINIT_DEFAULT_TRACE_NAME "nfcinit-trace.txt"

/* InternalName and FileDescription of each tool's version resource. */
#define NFCINIT_SIMULATED_INTERNAL_NAME "nfcinit-simulated-antenna"
#define NFCINIT_SIMULATED_DESCRIPTION \
  "nfcinit simulated module, a development tool: drives no hardware, never deploy it"
#define NFCINIT_TRACER_INTERNAL_NAME "nfcinit-tracer"
#define NFCINIT_TRACER_DESCRIPTION \
  "nfcinit tracing ANTINTERFACE.DLL, a development tool: records, forwards to the real one"

#endif
