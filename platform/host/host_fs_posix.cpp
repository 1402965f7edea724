// The POSIX (Linux) body of platform/host/host_fs.h.
#include "platform/host/host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/base/system_calls.h"
#include "platform/host/host_calls.h"

namespace {

// Reads errno as the last failing call left it, so it has to run before any cleanup that may
// change errno; paths that close something first save its answer.
int Failed() { return -errno; }

HostKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return HostKind::Regular;
  if (S_ISDIR(mode)) return HostKind::Directory;
  return HostKind::Other;
}

// Needs no stat per entry. File systems that do not record types answer DT_UNKNOWN, which is why
// that case is left open just as a link is.
HostKind KindOfEntryType(unsigned char type) {
  switch (type) {
    case DT_REG: return HostKind::Regular;
    case DT_DIR: return HostKind::Directory;
    case DT_LNK:
    case DT_UNKNOWN: return HostKind::Unresolved;
    default: return HostKind::Other;
  }
}

// The effective user, asked once: the program never changes it.
uid_t EffectiveUser() {
  static const uid_t user = geteuid();
  return user;
}

// Leaves `link` as it was: a stat result that followed a link cannot tell, so the functions that
// look at the name itself set it.
void FillInfo(const struct stat& status, HostFileInfo& info) {
  info.kind = KindOfMode(status.st_mode);
  // Mode 0644 & 0222 leaves 0200, so true; 0444 leaves 0, so false. This says that somebody may
  // write, not that this user may.
  info.writable = (status.st_mode & 0222) != 0;
  info.size = static_cast<std::int64_t>(status.st_size);
  info.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  info.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  info.device = static_cast<std::uint64_t>(status.st_dev);
  info.inode = static_cast<std::uint64_t>(status.st_ino);
  info.ownedByUser = status.st_uid == EffectiveUser() || EffectiveUser() == 0;
}

int OpenFlags(HostAccess access) {
  switch (access) {
    case HostAccess::ReadWrite: return O_RDWR;
    case HostAccess::WriteOnly: return O_WRONLY;
    case HostAccess::ReadOnly: break;
  }
  return O_RDONLY;
}

// Gives -1 with errno still set, which the callers read at once. The mode 0 has no effect as long
// as no caller passes O_CREAT.
int OpenRetrying(int directoryFd, const char* name, int flags) {
  return RetryOnInterrupt([&] { return HostCallTable.openat(directoryFd, name, flags, 0); });
}

// Inode numbers repeat across file systems, so the device must match too. The comparison holds
// only while one descriptor keeps the first file alive, since a freed inode number can be given to
// a new file.
bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The path through which /proc reopens a descriptor's own file.
std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Opens `name`, and keeps the descriptor only when it holds the file
// `expected` describes.
int OpenSameByName(int directoryFd, const char* name, int flags, const struct stat& expected,
                   HostLinks links) {
  const int fd = OpenRetrying(directoryFd, name, flags | (links == HostLinks::Refuse ? O_NOFOLLOW : 0));
  if (fd < 0) return Failed();
  struct stat status {};
  // The check is made on the opened descriptor, not on the name, so a later swap of the name
  // cannot change what was confirmed.
  if (fstat(fd, &status) != 0 || !SameFile(status, expected)) {
    close(fd);
    return -ENOENT;
  }
  return fd;
}

// A descriptor for `fd`'s own file, for `flags`; -ENOENT from /proc means
// there is no /proc.
int OpenThroughProc(int fd, int flags) {
  // `flags` must not hold O_NOFOLLOW: the /proc entry is itself a link, and the open would fail
  // with ELOOP. That is why OpenSameByName adds the flag itself.
  const int reopened = OpenRetrying(AT_FDCWD, ProcPathOf(fd).c_str(), flags);
  return reopened >= 0 ? reopened : Failed();
}

}  // namespace

int HostOpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // F_GETFD changes nothing and fails with EBADF when the number is free. Going upward from 0
    // matters, because open takes the lowest free number.
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, as the lower ones are open.
    const int opened = open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened < 0) return Failed();
    if (opened != fd) {
      close(opened);
      return -EBADF;
    }
  }
  return 0;
}

int HostOpenDirectoryPath(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : Failed();
}

int HostOpenDirectoryAt(int directoryFd, const char* name) {
  const int fd = openat(directoryFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : Failed();
}

int HostReadDirectory(int directoryFd, HostListing& listing) {
  // Emptied before anything can fail, so old entries never survive an error. When readdir fails
  // midway, the entries read up to then stay in the listing.
  listing = HostListing{};
  // The stream takes a descriptor of its own; it shares the offset, so the
  // listing starts again from the first entry.
  const int streamFd = fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
  if (streamFd < 0) return Failed();
  // On success the stream owns `streamFd` and closedir closes it; on failure it is still ours to
  // close. The caller's `directoryFd` stays open either way.
  DIR* stream = fdopendir(streamFd);
  if (stream == nullptr) {
    const int error = Failed();
    close(streamFd);
    return error;
  }
  rewinddir(stream);
  int result = 0;
  try {
    for (;;) {
      // readdir answers null both at the end and on an error, and only errno tells them apart. It
      // is cleared in each round because the work on the previous entry may have set it.
      errno = 0;
      const dirent* entry = HostCallTable.readdir(stream);
      if (entry == nullptr) {
        result = errno != 0 ? Failed() : 0;
        break;
      }
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      // Handle and kind are added in the same round, so the same index in both vectors describes
      // one entry.
      listing.handles.push_back(AddName(listing.names, name));
      listing.kinds.push_back(KindOfEntryType(entry->d_type));
    }
  } catch (const std::bad_alloc&) {
    closedir(stream);
    throw;
  }
  closedir(stream);
  return result;
}

int HostStatAt(int directoryFd, const char* name, HostFileInfo& info) {
  struct stat status;  // filled by the call, read only when it succeeds
  if (fstatat(directoryFd, name, &status, 0) != 0) return Failed();
  FillInfo(status, info);
  return 0;
}

int HostStat(int fd, HostFileInfo& info) {
  struct stat status;  // filled by the call, read only when it succeeds
  if (fstat(fd, &status) != 0) return Failed();
  FillInfo(status, info);
  return 0;
}

int HostStatNoFollowAt(int directoryFd, const char* name, HostFileInfo& info) {
  struct stat status;  // filled by the call, read only when it succeeds
  if (fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return Failed();
  FillInfo(status, info);
  // FillInfo has already made a link's kind Other, since its mode is neither a regular file nor a
  // directory.
  info.link = S_ISLNK(status.st_mode);
  return 0;
}

int HostReadLinkAt(int directoryFd, const char* name, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t length = readlinkat(directoryFd, name, buffer, sizeof buffer);
  if (length < 0) return Failed();
  // readlinkat cuts a long text off without an error, so a full buffer may be incomplete. With a
  // buffer of 4096 bytes, a text of 4095 is accepted and one of 4096 is refused.
  if (static_cast<std::size_t>(length) == sizeof buffer) return -ENAMETOOLONG;
  target.assign(buffer, static_cast<std::size_t>(length));
  return 0;
}

int HostOpenCheckedAt(int directoryFd, const char* name, HostAccess access, HostFileInfo& info,
                      HostLinks links) {
  // O_PATH together with O_NOFOLLOW opens the link itself instead of failing with ELOOP, which is
  // how a link is noticed here.
  int pathFd = OpenRetrying(directoryFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (pathFd < 0) return Failed();
  struct stat status {};
  if (fstat(pathFd, &status) != 0) {
    const int error = Failed();
    close(pathFd);
    return error;
  }
  const bool link = S_ISLNK(status.st_mode);
  // Set before the refusal below, so that a caller who gets -ELOOP still learns that the name was
  // a link.
  info.link = link;
  if (link) {
    close(pathFd);
    if (links == HostLinks::Refuse) return -ELOOP;
    pathFd = OpenRetrying(directoryFd, name, O_PATH | O_CLOEXEC);
    if (pathFd < 0) return Failed();
    // `status` is filled anew from the descriptor now held: the name may have changed since the
    // first look, and all that follows must rest on this object.
    if (fstat(pathFd, &status) != 0) {
      const int error = Failed();
      close(pathFd);
      return error;
    }
  }
  FillInfo(status, info);
  info.link = link;
  if (!S_ISREG(status.st_mode)) {
    close(pathFd);
    return S_ISDIR(status.st_mode) ? -EISDIR : -ENOENT;
  }
  // O_NONBLOCK and O_NOCTTY matter for the fallback by name, where a FIFO or a terminal may have
  // taken the file's place.
  const int flags = OpenFlags(access) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = OpenThroughProc(pathFd, flags);
  // No /proc: the name again, and it must be what was looked at. A link is
  // then followed once more, which is the window /proc closes.
  if (fd == -ENOENT) {
    fd = OpenSameByName(directoryFd, name, flags, status, link ? HostLinks::Follow : HostLinks::Refuse);
  }
  // Closed only after the fallback: until then it keeps the inode in use, so its number cannot
  // pass to another file and deceive SameFile.
  close(pathFd);
  return fd;
}

int HostReopen(int fd, int directoryFd, const char* name, HostAccess access) {
  const int flags = OpenFlags(access) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int reopened = OpenThroughProc(fd, flags);
  // Only -ENOENT leads to the name. Any other refusal, such as a missing permission, is the host's
  // answer about this very file and is passed on.
  if (reopened != -ENOENT || name == nullptr) return reopened;
  struct stat status {};
  if (fstat(fd, &status) != 0) return Failed();
  return OpenSameByName(directoryFd, name, flags, status, HostLinks::Refuse);
}

int HostLockForWriting(int fd) {
  // The zeroed l_start and l_len, counted from SEEK_SET, mean the whole file, however far it
  // grows. The zeroed l_pid is required for this kind of lock.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // The lock belongs to the open file description, so a descriptor from HostReopen counts as
  // another holder even within this process. A write lock needs a descriptor open for writing.
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EAGAIN || errno == EACCES) return -EWOULDBLOCK;
    // An errno that means locks are not to be had here falls through, and flock is still tried.
    if (errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP) return Failed();
  }
  // When this lock is refused, the one taken above stays until the caller closes the descriptor.
  const int locked = RetryOnInterrupt([&] { return flock(fd, LOCK_EX | LOCK_NB); });
  if (locked != 0) {
    if (errno == EWOULDBLOCK) return -EWOULDBLOCK;
    if (errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP) return Failed();
  }
  return 0;
}

int HostOpenFileAt(int directoryFd, const char* name, HostAccess access, HostFileInfo& info, HostLinks links,
                   HostAccessTime accessTime) {
  const int flags =
      OpenFlags(access) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == HostLinks::Refuse ? O_NOFOLLOW : 0);
  const bool leave = accessTime == HostAccessTime::Leave;
  int fd = OpenRetrying(directoryFd, name, flags | (leave ? O_NOATIME : 0));
  // O_NOATIME is refused (EPERM) to one who may not change the file's times.
  if (fd < 0 && errno == EPERM && leave) fd = OpenRetrying(directoryFd, name, flags);
  if (fd < 0) return Failed();
  // `info` is filled from the descriptor even when the file is then rejected for its kind.
  const int statResult = HostStat(fd, info);
  if (statResult != 0 || info.kind != HostKind::Regular) {
    close(fd);
    return statResult != 0 ? statResult : -ENOENT;
  }
  return fd;
}

int HostOpenFoundAt(int directoryFd, const char* name, HostAccess access) {
  const int flags = OpenFlags(access) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
  const int fd = OpenRetrying(directoryFd, name, flags);
  return fd < 0 ? Failed() : fd;
}

// With `count` 10 at offset 100, a first read of 6 bytes is followed by one for 4 bytes at offset
// 106, stored at buffer + 6. A short count with error 0 means the end of the file; with an error,
// the bytes counted are still valid.
HostTransfer HostReadAt(int fd, char* buffer, std::size_t count, std::int64_t offset) {
  HostTransfer transfer;
  while (static_cast<std::size_t>(transfer.count) < count) {
    const ssize_t got = RetryOnInterrupt([&] {
      return HostCallTable.pread(fd, buffer + transfer.count,
                                 count - static_cast<std::size_t>(transfer.count),
                                 static_cast<off_t>(offset + transfer.count));
    });
    if (got < 0) {
      transfer.error = errno;
      break;
    }
    if (got == 0) break;
    transfer.count += got;
  }
  return transfer;
}

HostTransfer HostReadAtIfCached(int fd, char* buffer, std::size_t count, std::int64_t offset,
                                PageCacheAnswer& cached) {
  std::int64_t got = 0;
  // ReadIfCached wants at least one byte, so an empty read is answered here; it never waits.
  cached = count == 0 ? PageCacheAnswer::Cached
                      : ReadIfCached(fd, buffer, count, offset, got, HostCallTable.preadv2);
  // `got` decides, not `cached`: the answer can be Cached with no byte read, when it came from the
  // file system's type or mincore. With 1024 of 4096 bytes got, the remaining 3072 are read at
  // offset + 1024, and the total is again counted from the start.
  if (static_cast<std::size_t>(got) == count) return HostTransfer{got, 0};
  HostTransfer rest = HostReadAt(fd, buffer + got, count - static_cast<std::size_t>(got), offset + got);
  rest.count += got;
  return rest;
}

// On an error `count` tells how many bytes from the start of the buffer were already written; they
// are not taken back.
HostTransfer HostWriteAt(int fd, const char* buffer, std::size_t count, std::int64_t offset) {
  HostTransfer transfer;
  while (static_cast<std::size_t>(transfer.count) < count) {
    const ssize_t put = RetryOnInterrupt([&] {
      return HostCallTable.pwrite(fd, buffer + transfer.count,
                                  count - static_cast<std::size_t>(transfer.count),
                                  static_cast<off_t>(offset + transfer.count));
    });
    if (put < 0) {
      transfer.error = errno;
      break;
    }
    if (put == 0) {
      // A write that takes nothing and names no reason: the disk is full.
      transfer.error = ENOSPC;
      break;
    }
    transfer.count += put;
  }
  return transfer;
}

int HostStampNow(int fd) {
  const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  return futimens(fd, now) == 0 ? 0 : Failed();
}

int HostSetModified(int fd, std::int64_t seconds, std::int64_t nanoseconds) {
  // The first element is the access time, which UTIME_OMIT leaves alone; the second is the
  // modification time.
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
  return futimens(fd, times) == 0 ? 0 : Failed();
}

int HostClose(int fd) {
  // After EINTR Linux has released the descriptor already: closing again
  // could close a descriptor opened meanwhile.
  if (HostCallTable.close(fd) == 0 || errno == EINTR) return 0;
  return Failed();
}

int HostLockDirectory(int directoryFd) {
  // Unlike HostLockForWriting, a file system without such locks is reported here, not passed over
  // as success.
  if (RetryOnInterrupt([&] { return flock(directoryFd, LOCK_EX | LOCK_NB); }) == 0) return 0;
  return errno == EWOULDBLOCK ? -EWOULDBLOCK : Failed();
}

void HostUnlockDirectory(int directoryFd) { flock(directoryFd, LOCK_UN); }

int HostSpaceOf(const std::string& path, HostSpace& space) {
  struct statvfs status {};
  if (statvfs(path.c_str(), &status) != 0) return Failed();
  // The block counts are in units of f_frsize; f_bsize steps in only when that is 0. With 1000
  // blocks of 4096 bytes, the total is 4096000.
  const auto unit = static_cast<std::uint64_t>(status.f_frsize != 0 ? status.f_frsize : status.f_bsize);
  space.totalBytes = static_cast<std::uint64_t>(status.f_blocks) * unit;
  // f_bavail leaves out the blocks reserved for privileged users, which f_bfree would include.
  space.availableBytes = static_cast<std::uint64_t>(status.f_bavail) * unit;
  return 0;
}

std::int64_t HostMonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // 5 s and 250999999 ns give 5250: the part of a millisecond is dropped. Widening comes before
  // the multiplication, so the product is computed in 64 bits.
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void HostPauseMilliseconds(int milliseconds) {
  // 1500 becomes 1 s and 500000000 ns. The split is needed because nanosleep refuses a nanosecond
  // part of a full second or more.
  const timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

int HostWorkingDirectory(std::string& path) {
  // Given no buffer, the C library allocates one of the right size, which must be freed here once
  // copied.
  char* current = getcwd(nullptr, 0);
  if (current == nullptr) return Failed();
  path = current;
  std::free(current);
  return 0;
}

int HostRealPath(const std::string& path, std::string& resolved) {
  // Each part of the path must exist, or the call fails and `resolved` keeps its old value. The
  // result is allocated by the library and freed below.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return Failed();
  resolved = real;
  std::free(real);
  return 0;
}
