/*
 * Waits for a child's end on a pidfd, or by asking again and again where none can be opened. Both
 * ways keep to one deadline and leave the child unreaped, so that the caller can still collect its
 * status.
 */
#include "tests/support/child_end.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

int ChildEndDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

bool WaitForChildEnd(pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count());
  };
  const auto ended = [&] {
    siginfo_t info{};
    // With WNOHANG waitid also gives 0 while the child runs; only si_pid, zeroed beforehand, tells
    // the two apart.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  };
  const int end = ChildEndDescriptor(pid);
  if (end >= 0) {
    pollfd ready{end, POLLIN, 0};
    int status = 0;
    do {
      // The time left is taken anew after each EINTR, and never below 0, which poll would take as
      // no limit.
      status = poll(&ready, 1, left() > 0 ? left() : 0);
    } while (status < 0 && errno == EINTR);
    close(end);
    return status > 0;
  }
  while (!ended()) {
    if (left() <= 0) return false;
    const timespec pause{0, 1000000L};
    nanosleep(&pause, nullptr);
  }
  return true;
}
