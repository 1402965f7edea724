// The POSIX (Linux) body of platform/host/dir_watch.h.
#include "platform/host/dir_watch.h"

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int instance = -1;

// Below this limit of open descriptors (RLIMIT_NOFILE) nothing is watched.
constexpr rlim_t kFewestDescriptorsForWatches = 256;

constexpr std::uint32_t kWatched =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

// File system magic numbers (statfs(2)).
constexpr long kExt = 0xEF53;
constexpr long kXfs = 0x58465342;
constexpr long kBtrfs = 0x9123683E;
constexpr long kF2fs = 0xF2F52010;
constexpr long kTmpfs = 0x01021994;

}  // namespace

bool HostWatchSeesEveryChange(int directoryFd) {
  struct statfs status {};
  if (fstatfs(directoryFd, &status) != 0) return false;
  const long type = static_cast<long>(status.f_type);
  return type == kExt || type == kXfs || type == kBtrfs || type == kF2fs || type == kTmpfs;
}

int HostWatchDirectory(int directoryFd) {
  if (instance < 0) {
    // The instance is a descriptor: where they are scarce, the program's
    // own opens come first and nothing is watched.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < kFewestDescriptorsForWatches)
      return -EMFILE;
    instance = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (instance < 0) return -errno;
  }
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", directoryFd);
  const int watch = inotify_add_watch(instance, path, kWatched);
  return watch >= 0 ? watch : -errno;
}

int HostTakeWatchEvents(std::vector<HostWatchEvent>& events, bool& overflowed) {
  overflowed = false;
  if (instance < 0) return 0;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = read(instance, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN ? 0 : -errno;
    }
    if (got == 0) return 0;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        overflowed = true;
        continue;
      }
      HostWatchEvent change;
      change.watch = event.wd;
      change.directory = (event.mask & IN_ISDIR) != 0;
      if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        change.change = HostWatchChange::Arrived;
      } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        change.change = HostWatchChange::Left;
      } else if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) != 0) {
        change.change = HostWatchChange::Ended;
      } else {
        continue;
      }
      if (change.change != HostWatchChange::Ended) change.name.assign(name, strnlen(name, event.len));
      events.push_back(std::move(change));
    }
    // A read that left room for another event took all there were: what
    // comes after it is a later change, for the next time.
    if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return 0;
  }
}

void HostUnwatch(int watch) {
  if (instance >= 0) inotify_rm_watch(instance, watch);
}

void HostEndWatches() {
  if (instance >= 0) close(instance);
  instance = -1;
}
