/*
 * Runs the binary to its end and collects its output, errors and exit status. RunPruvoBinary makes
 * three pipes and forks; the child puts them in place, calls PrepareBinaryChild and execs, while
 * the parent serves all three pipes from one poll loop under a single deadline. PrepareBinaryChild
 * works on the calling process itself, so it belongs after the fork.
 */
#include "tests/support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

// Reads what `fd` holds into `into` when the poll saw it ready; a closed or
// failed stream is marked closed.
void Drain(int fd, short revents, std::string& into, bool& open) {
  if (!open || revents == 0) return;
  char buffer[65536];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    // After EINTR the stream stays open and a later poll tries again.
    into.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || errno != EINTR) {
    open = false;
  }
}

}  // namespace

void PrepareBinaryChild(const BinaryOptions& options) {
  // Removals come before settings, so a name found in both `unset` and `environment` ends up set.
  unsetenv("PRUVO");
  for (const auto& name : options.unset) unsetenv(name.c_str());
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  // Ignored signals and the blocked mask survive exec, so both are reset here; RunPruvoBinary
  // itself leaves SIGPIPE ignored in the test process.
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(signalNumber, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // 126 marks a folder that could not be entered, 127 a failed exec.
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
}

BinaryRun RunPruvoBinary(const BinaryOptions& options) {
  int inputPipe[2];
  int outputPipe[2];
  int errorPipe[2];
  if (pipe(inputPipe) != 0 || pipe(outputPipe) != 0 || pipe(errorPipe) != 0) return {};

  std::vector<char*> argv;
  for (const auto& word : options.launcher) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(const_cast<char*>(PRUVO_BINARY));
  for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    dup2(inputPipe[0], 0);
    dup2(outputPipe[1], 1);
    dup2(errorPipe[1], 2);
    close(inputPipe[0]);
    close(inputPipe[1]);
    close(outputPipe[0]);
    close(outputPipe[1]);
    close(errorPipe[0]);
    close(errorPipe[1]);
    PrepareBinaryChild(options);
    // execv does not search PATH, so a launcher's first word must be a path; a relative one is
    // resolved in the new working directory.
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(inputPipe[0]);
  // Were the parent to keep these write ends, its reads would never reach end of file.
  close(outputPipe[1]);
  close(errorPipe[1]);

  BinaryRun run;
  // Feed the input and drain the output together, so neither pipe fills up.
  std::size_t written = 0;
  int inputFd = inputPipe[1];
  // POLLOUT promises only some room; a blocking write of a long input could stall while the child
  // waits for its output to be read.
  fcntl(inputFd, F_SETFL, O_NONBLOCK);
  // A child that ends without reading its input then causes EPIPE here, not the death of the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  if (options.input.empty()) {
    close(inputFd);
    inputFd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool outputOpen = true;
  bool errorsOpen = true;
  while (outputOpen || errorsOpen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    // A closed stream is left out of the poll by a negative descriptor.
    pollfd fds[3] = {{outputOpen ? outputPipe[0] : -1, POLLIN, 0},
                     {errorsOpen ? errorPipe[0] : -1, POLLIN, 0},
                     {inputFd, POLLOUT, 0}};
    poll(fds, 3, static_cast<int>(left.count()));
    Drain(outputPipe[0], fds[0].revents, run.output, outputOpen);
    Drain(errorPipe[0], fds[1].revents, run.errors, errorsOpen);
    if (inputFd >= 0 && fds[2].revents != 0) {
      const ssize_t put = write(inputFd, options.input.data() + written, options.input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // A write may take only a part: of 100000 bytes the pipe may accept 65536, and the next
      // round goes on from there. Other errors end the feeding.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size()) {
        close(inputFd);
        inputFd = -1;
      }
    }
  }
  if (inputFd >= 0) close(inputFd);
  close(outputPipe[0]);
  close(errorPipe[0]);
  int status = 0;
  // Also reaps a child killed at the deadline, whose `signal` is then SIGKILL.
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}
