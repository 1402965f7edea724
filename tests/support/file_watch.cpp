/*
 * Watches directories through one non-blocking inotify descriptor, which the caller owns and
 * closes. The wait functions sleep in poll, and TakeFileEvents empties the queue; events once
 * taken are not reported again, which is why WaitForFileName stores names in the caller's set.
 */
#include "tests/support/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

int StartFileWatch(const std::string& directory, std::uint32_t events) {
  return StartFileWatch(std::vector<std::string>{directory}, events);
}

int StartFileWatch(const std::vector<std::string>& directories, std::uint32_t events) {
  const int watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watchFd < 0) return -1;
  for (const std::string& directory : directories) {
    if (inotify_add_watch(watchFd, directory.c_str(), events) < 0) {
      close(watchFd);
      return -1;
    }
  }
  return watchFd;
}

bool WaitForFileEvent(int watchFd, int timeoutMs) {
  pollfd ready{watchFd, POLLIN, 0};
  for (;;) {
    const int status = poll(&ready, 1, timeoutMs);
    if (status < 0 && errno == EINTR) continue;
    return status > 0;
  }
}

std::vector<FileEvent> TakeFileEvents(int watchFd) {
  std::vector<FileEvent> events;
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    const ssize_t got = read(watchFd, buffer, sizeof buffer);
    // The descriptor is non-blocking, so an empty queue makes read fail at once and ends the loop.
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Events of the watched directory itself carry no name, so their len is 0.
      if ((event->mask & IN_ISDIR) == 0 && event->len > 0)
        events.push_back(FileEvent{event->name, event->mask});
      // Records vary in size: one with a len of 16 takes the fixed header plus 16 bytes, padding
      // of the name included.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return events;
}

bool WaitForFileName(int watchFd, const std::string& name, std::set<std::string>& seen, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Taken before the time check, so events already queued count even when timeoutMs is 0.
    for (const FileEvent& event : TakeFileEvents(watchFd)) seen.insert(event.name);
    if (seen.count(name) != 0) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return false;
    pollfd ready{watchFd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
}
