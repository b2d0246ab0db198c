/*
 * Runs a program as a child process on a POSIX system, feeds it its input and returns what it
 * wrote and how it ended. Everything execve needs is built before the fork; the child then puts
 * pipe ends or named files on its standard streams and becomes the program. The parent serves the
 * three pipes from one poll loop until both output pipes reach their end or ten seconds pass
 * without activity, and only then collects the exit status with waitpid.
 */
#include "process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// Setting fd to -1 makes a second call harmless and takes the descriptor out of the loop, since
// poll skips negative descriptors.
void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

Process_Result Run_Process(const std::string& program, const std::vector<std::string>& arguments,
                           const char* settings, const std::string& input,
                           Redirections redirections) {
  std::vector<std::string> environment;
  // The 12 characters compared include the equals sign, so a variable such as NFCINIT_SIM_X=1 is
  // kept.
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (std::strncmp(*variable, "NFCINIT_SIM=", 12) != 0) environment.emplace_back(*variable);
  if (settings != nullptr) environment.push_back(std::string("NFCINIT_SIM=") + settings);

  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  int in[2], out[2], err[2];
  Process_Result result;
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return result;
  signal(SIGPIPE, SIG_IGN);
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The duplicates on 0 to 2 are enough; a leftover in[1] here would keep the child's own input
    // from ever ending.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (redirections.input_from != nullptr) {
      const int fd = open(redirections.input_from, O_RDONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      close(fd);
    }
    if (redirections.output_to != nullptr) {
      const int fd = open(redirections.output_to, O_WRONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      close(fd);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  int to_child = in[1], from_out = out[0], from_err = err[0];

  std::size_t written = 0;
  if (input.empty()) Close(to_child);
  while (from_out >= 0 || from_err >= 0) {
    pollfd fds[3] = {{from_out, POLLIN, 0}, {from_err, POLLIN, 0}, {to_child, POLLOUT, 0}};
    const int ready = poll(fds, 3, 10000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // Hung or broken: end it, and let the test report what it printed.
      kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? from_out : from_err;
      if (fd < 0 || fds[i].revents == 0) continue;
      const ssize_t count = read(fd, buffer, sizeof buffer);
      if (count <= 0) {
        Close(fd);
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(count));
      }
    }
    if (to_child >= 0 && fds[2].revents != 0) {
      const ssize_t count = write(to_child, input.data() + written, input.size() - written);
      if (count <= 0) {
        Close(to_child);
      } else if ((written += static_cast<std::size_t>(count)) == input.size()) {
        Close(to_child);
      }
    }
  }
  // A child that has closed its outputs may still be reading; ending its input here lets it
  // finish, so that waitpid can return.
  Close(to_child);
  Close(from_out);
  Close(from_err);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}
