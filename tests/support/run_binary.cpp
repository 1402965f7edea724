#include "tests/support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

void PrepareBinaryChild(const BinaryOptions& options) {
  unsetenv("PRUVO");
  for (const auto& name : options.unset) unsetenv(name.c_str());
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(signalNumber, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
}

BinaryRun RunPruvoBinary(const BinaryOptions& options) {
  int inputPipe[2];
  int outputPipe[2];
  if (pipe(inputPipe) != 0 || pipe(outputPipe) != 0) return {};

  std::vector<char*> argv;
  for (const auto& word : options.launcher) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(const_cast<char*>(PRUVO_BINARY));
  for (const auto& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    dup2(inputPipe[0], 0);
    dup2(outputPipe[1], 1);
    close(inputPipe[0]);
    close(inputPipe[1]);
    close(outputPipe[0]);
    close(outputPipe[1]);
    PrepareBinaryChild(options);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(inputPipe[0]);
  close(outputPipe[1]);

  BinaryRun run;
  // Feed the input and drain the output together, so neither pipe fills up.
  std::size_t written = 0;
  int inputFd = inputPipe[1];
  fcntl(inputFd, F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);
  if (options.input.empty()) {
    close(inputFd);
    inputFd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool outputOpen = true;
  while (outputOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    pollfd fds[2] = {{outputPipe[0], POLLIN, 0}, {inputFd, POLLOUT, 0}};
    poll(fds, inputFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (fds[0].revents != 0) {
      char buffer[65536];
      const ssize_t got = read(outputPipe[0], buffer, sizeof buffer);
      if (got > 0) {
        run.output.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        outputOpen = false;
      }
    }
    if (inputFd >= 0 && fds[1].revents != 0) {
      const ssize_t put = write(inputFd, options.input.data() + written, options.input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size()) {
        close(inputFd);
        inputFd = -1;
      }
    }
  }
  if (inputFd >= 0) close(inputFd);
  close(outputPipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}
