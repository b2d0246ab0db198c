// Runs a program as a separate process and collects what it printed.
// process.cpp does it with fork and execve, process_windows.cpp with
// CreateProcessW; the build compiles the one that fits.
#ifndef NFCINIT_TESTS_CLI_PROCESS_H
#define NFCINIT_TESTS_CLI_PROCESS_H

#include <string>
#include <vector>

struct Process_Result {
  int exit_code = -1;        // -1 when it did not exit by itself
  std::string abnormal_end;  // why not ("signal 11", "exception 0xc0000005"); "" if it did
  std::string out;           // the bytes as written: a Windows program writes CRLF
  std::string err;
};

// How the process starts, beyond its arguments.  Each null keeps the
// default: the pipes, this process's folder.
struct Process_Options {
  const char* input_from = nullptr;      // a file as standard input, e.g. a folder
  const char* output_to = nullptr;       // a file as standard output, e.g. a full device
  const char* working_folder = nullptr;  // the folder it starts in
};

// Runs program with arguments; settings, unless null, becomes NFCINIT_SIM
// (which is otherwise removed from the environment); input is fed to its
// standard input.  A process that hangs is ended, and says so.
Process_Result Run_Process(const std::string& program, const std::vector<std::string>& arguments,
                           const char* settings, const std::string& input,
                           const Process_Options& options = {});

#endif
