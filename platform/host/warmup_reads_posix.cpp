#include "platform/host/warmup_reads.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/page_cache.h"

namespace {

// A page: what the scan's read of the header brings in.
constexpr std::size_t kPageBytes = 4096;
// From 0x65735546 in the kernel's fuse_i.h, which is no public header.
constexpr long kFuseMagic = 0x65735546;

// O_NOATIME is refused (EPERM) for a file of another owner without the
// right to change its times; after the first such refusal, files of other
// owners are skipped without asking again.
std::atomic<bool> othersRefuseNoAtime{false};

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

WarmupLook Refusal(int error) {
  return OutOfDescriptors(error) ? WarmupLook::NoDescriptor : WarmupLook::Skipped;
}

// Opens the regular file that `pathFd` (an O_PATH descriptor) names, for
// reading, without a new lookup of its name; negated errno on failure.
int OpenThrough(int pathFd, const struct stat& file) {
  const bool others = file.st_uid != geteuid();
  if (others && othersRefuseNoAtime.load(std::memory_order_relaxed)) return -EPERM;
  char path[48];
  std::snprintf(path, sizeof path, "/proc/thread-self/fd/%d", pathFd);
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOATIME);
  if (fd >= 0) return fd;
  const int error = errno;
  if (error == EPERM && others) othersRefuseNoAtime.store(true, std::memory_order_relaxed);
  return -error;
}

}  // namespace

int WarmupDuplicateDirectory(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void WarmupCloseDirectory(int fd) { close(fd); }

bool WarmupMayLookIn(int fd) {
  struct statfs about;
  return fstatfs(fd, &about) == 0 && static_cast<long>(about.f_type) != kFuseMagic;
}

std::size_t WarmupSpareDescriptors() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  constexpr rlim_t kCounted = 1 << 16;
  const rlim_t most = limit.rlim_cur == RLIM_INFINITY ? kCounted : std::min(limit.rlim_cur, kCounted);
  std::size_t open = 0;
  if (DIR* listing = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] != '.') ++open;
    }
    closedir(listing);
    if (open > 0) --open;  // the listing's own
  } else {
    for (rlim_t fd = 0; fd < most; ++fd) {
      if (fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
    }
  }
  return open < most ? static_cast<std::size_t>(most) - open : 0;
}

bool WarmupOwnDescriptors(int keepFd) {
  if (keepFd < 0 || unshare(CLONE_FILES) != 0) return false;
  const unsigned keep = static_cast<unsigned>(keepFd);
  const bool closed = (keep == 0 || close_range(0, keep - 1, 0) == 0) && close_range(keep + 1, ~0U, 0) == 0;
  if (!closed) {
    // A kernel without close_range: the table's own listing says what to close.
    if (DIR* listing = opendir("/proc/thread-self/fd")) {
      const int own = dirfd(listing);
      while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != keepFd && fd != own) close(fd);
      }
      closedir(listing);
    }
  }
  return true;
}

WarmupLook LookAtFile(int directoryFd, const char* name) {
  const int pathFd = openat(directoryFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (pathFd < 0) return Refusal(errno);
  struct stat file;
  if (fstat(pathFd, &file) != 0 || !S_ISREG(file.st_mode)) {
    close(pathFd);
    return WarmupLook::Skipped;
  }
  const int fd = OpenThrough(pathFd, file);
  close(pathFd);
  if (fd < 0) return Refusal(-fd);
  char page[kPageBytes];
  std::int64_t got = 0;
  WarmupLook look = WarmupLook::Cached;
  switch (ReadIfCached(fd, page, 1, 0, got)) {
    case PageCacheAnswer::Cached: break;
    case PageCacheAnswer::NotCached: look = WarmupLook::Uncached; break;
    case PageCacheAnswer::CannotTell: look = WarmupLook::Unknown; break;
  }
  if (look != WarmupLook::Cached) (void)pread(fd, page, sizeof page, 0);
  close(fd);
  return look;
}

void LookUpName(int directoryFd, const char* name) {
  struct stat file;
  (void)fstatat(directoryFd, name, &file, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT);
}

long WarmupProcessId() { return static_cast<long>(getpid()); }

SignalMask BlockAllSignals() {
  static_assert(sizeof(sigset_t) <= sizeof(SignalMask::words));
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  SignalMask mask{};
  std::memcpy(mask.words, &old, sizeof old);
  return mask;
}

void RestoreSignals(const SignalMask& mask) {
  sigset_t old;
  std::memcpy(&old, mask.words, sizeof old);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
