// Run_Process on POSIX systems (process.h).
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

void Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the child: tells the parent through report (a pipe that exec closes)
// why it cannot start, and ends.  Between fork and exec it writes the
// pieces rather than allocate a line.
[[noreturn]] void Fail_To_Start(int report, const char* what, const char* path,
                                const char* after = "") {
  const char* reason = std::strerror(errno);
  // The pieces join up in the pipe: a missing input file x gives "cannot open x as standard input:
  // " and then the system's reason.
  for (const char* piece : {what, path, after, ": ", reason})
    if (write(report, piece, std::strlen(piece)) < 0) break;
  _exit(126);
}

// Files in place of the child's standard input and output, and its folder.
void Prepare_Child(const Process_Options& options, int report) {
  if (options.input_from != nullptr) {
    const int fd = open(options.input_from, O_RDONLY);
    if (fd < 0) Fail_To_Start(report, "cannot open ", options.input_from, " as standard input");
    dup2(fd, 0);
    close(fd);
  }
  if (options.output_to != nullptr) {
    const int fd = open(options.output_to, O_WRONLY);
    if (fd < 0) Fail_To_Start(report, "cannot open ", options.output_to, " as standard output");
    dup2(fd, 1);
    close(fd);
  }
  if (options.working_folder != nullptr && chdir(options.working_folder) != 0)
    Fail_To_Start(report, "cannot start in ", options.working_folder);
}

// All that is left to read from fd, which is then closed.
std::string Read_Rest(int fd) {
  std::string text;
  char buffer[256];
  // Ends when every write end is closed, so the caller must have closed its own first; a read
  // error ends it as well.
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(count));
  close(fd);
  return text;
}

}  // namespace

Process_Result Run_Process(const std::string& program, const std::vector<std::string>& arguments,
                           const char* settings, const std::string& input,
                           const Process_Options& options) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable)
    if (std::strncmp(*variable, "NFCINIT_SIM=", 12) != 0) environment.emplace_back(*variable);
  if (settings != nullptr) environment.push_back(std::string("NFCINIT_SIM=") + settings);

  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers lead into the strings of environment, which must not change or grow until
  // execve has used them.
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  // report carries why the child could not start; exec closes it.
  int in[2], out[2], err[2], report[2];
  Process_Result result;
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0 || pipe(report) != 0 ||
      fcntl(report[1], F_SETFD, FD_CLOEXEC) != 0) {
    result.abnormal_end = std::string("not started: no pipes (") + std::strerror(errno) + ")";
    return result;
  }
  // Writing to a child that has stopped reading must fail with an error here rather than end this
  // process. The setting is process-wide, stays after the return, and passes through execve to the
  // child.
  signal(SIGPIPE, SIG_IGN);
  const pid_t child = fork();
  if (child < 0) {
    result.abnormal_end = std::string("not started: fork failed (") + std::strerror(errno) + ")";
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], report[0], report[1]}) close(fd);
    return result;
  }
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], report[0]}) close(fd);
    Prepare_Child(options, report[1]);
    // A relative program path is resolved after the chdir in Prepare_Child, so against
    // working_folder when one is given. The next line is reached only when execve fails.
    execve(program.c_str(), argv.data(), envp.data());
    Fail_To_Start(report[1], "cannot run ", program.c_str());
  }
  // The parent's copies of the child's ends must go: while out[1], err[1] or report[1] is open
  // here, reading the matching pipe never reaches its end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  close(report[1]);
  int to_child = in[1], from_out = out[0], from_err = err[0];

  std::size_t written = 0;
  std::string ended;  // why it was killed, if it was
  if (input.empty()) Close(to_child);
  while (from_out >= 0 || from_err >= 0) {
    pollfd fds[3] = {{from_out, POLLIN, 0}, {from_err, POLLIN, 0}, {to_child, POLLOUT, 0}};
    // The ten seconds count for one wait, not for the whole run: a child that prints a line every
    // 9 s is not killed here.
    const int ready = poll(fds, 3, 10000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // Hung or broken: end it, and let the test report what it printed.
      kill(child, SIGKILL);
      ended = ready == 0
                  ? "hung: nothing read or written for 10 s, so it was killed"
                  : std::string("poll failed (") + std::strerror(errno) + "), so it was killed";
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
      // Nobody reads this pipe once the child has ended or input_from has replaced it; the write
      // then fails and the rest of input is dropped.
      if (count <= 0) {
        Close(to_child);
      } else if ((written += static_cast<std::size_t>(count)) == input.size()) {
        Close(to_child);
      }
    }
  }
  Close(to_child);
  Close(from_out);
  Close(from_err);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  // Empty when execve succeeded, since that closed report[1] with nothing written to it.
  const std::string not_started = Read_Rest(report[0]);
  // A failed start exits with 126, so exit_code is set back to -1. The reason for a kill is tested
  // before the signal, because a child killed for hanging would otherwise be reported as "signal
  // 9".
  if (!not_started.empty()) {
    result.exit_code = -1;
    result.abnormal_end = "not started: " + not_started;
  } else if (!ended.empty()) {
    result.abnormal_end = ended;
  } else if (WIFSIGNALED(status)) {
    result.abnormal_end = "signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}
