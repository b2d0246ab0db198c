// Runs a program as a separate process and collects what it printed.
#ifndef NFCINIT_TESTS_CLI_PROCESS_H
#define NFCINIT_TESTS_CLI_PROCESS_H

#include <string>
#include <vector>

struct Process_Result {
  int exit_code = -1;  // -1 when it did not exit normally
  int signal = 0;      // the signal that ended it, if any
  std::string out;
  std::string err;
};

// Files in place of the pipes, e.g. a folder as standard input or
// /dev/full as standard output; null keeps the pipe.
struct Redirections {
  const char* input_from = nullptr;
  const char* output_to = nullptr;
};

// Runs program with arguments; settings, unless null, becomes NFCINIT_SIM
// (which is otherwise removed from the environment); input is fed to its
// standard input.
Process_Result Run_Process(const std::string& program, const std::vector<std::string>& arguments,
                           const char* settings, const std::string& input,
                           Redirections redirections = {});

#endif
