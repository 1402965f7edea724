#include "tests/support/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

int StartFileWatch(const std::string& directory, std::uint32_t events) {
  const int watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watchFd < 0) return -1;
  if (inotify_add_watch(watchFd, directory.c_str(), events) < 0) {
    close(watchFd);
    return -1;
  }
  return watchFd;
}

std::vector<FileEvent> TakeFileEvents(int watchFd) {
  std::vector<FileEvent> events;
  alignas(inotify_event) char buffer[65536];
  for (;;) {
    const ssize_t got = read(watchFd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_ISDIR) == 0 && event->len > 0)
        events.push_back(FileEvent{event->name, event->mask});
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return events;
}
