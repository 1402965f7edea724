#include "platform/host/warmup_reads.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// A page: what the scan's read of the header brings in.
constexpr std::size_t kPageBytes = 4096;

// O_NOATIME is refused (EPERM) for a file of another owner without the
// right to change its times; after the first refusal the looks go without.
std::atomic<bool> noAtimeRefused{false};

int OpenForLook(int directoryFd, const char* name) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  if (!noAtimeRefused.load(std::memory_order_relaxed)) {
    const int fd = openat(directoryFd, name, kFlags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    noAtimeRefused.store(true, std::memory_order_relaxed);
  }
  return openat(directoryFd, name, kFlags);
}

}  // namespace

int WarmupDuplicateDirectory(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

void WarmupCloseDirectory(int fd) { close(fd); }

WarmupLook LookAtFile(int directoryFd, const char* name, WarmupLookKind kind) {
  struct stat before;
  if (fstatat(directoryFd, name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)) {
    return WarmupLook::Skipped;
  }
  const int fd = OpenForLook(directoryFd, name);
  if (fd < 0) return WarmupLook::Skipped;
  // What was opened must be the file just seen: a FIFO or device put there
  // in between is left unread.
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != before.st_ino ||
      opened.st_dev != before.st_dev) {
    close(fd);
    return WarmupLook::Skipped;
  }
  char page[kPageBytes];
  iovec one{page, 1};
  WarmupLook look = WarmupLook::Cached;
  const ssize_t got = preadv2(fd, &one, 1, 0, RWF_NOWAIT);
  if (got < 0 && errno == EAGAIN) {
    look = WarmupLook::Uncached;
  } else if (got < 0) {
    look =
        errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS ? WarmupLook::Unknown : WarmupLook::Skipped;
  }
  if (kind == WarmupLookKind::Warm && (look == WarmupLook::Uncached || look == WarmupLook::Unknown)) {
    (void)pread(fd, page, sizeof page, 0);
  }
  close(fd);
  return look;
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
