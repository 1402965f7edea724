// The host file system, thinly: each function is one POSIX call or a short
// fixed sequence of them. Success gives 0 (or a descriptor, or a count);
// failure gives the negated errno. Nothing here knows DOS: names are host
// bytes ended by a NUL, and the DOS view above decides what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/name_pool.h"
#include "platform/host/page_cache.h"

// What an entry is, as far as the DOS view cares.
enum class HostKind : std::uint8_t {
  Regular,
  Directory,
  Other,       // FIFO, socket, device, dangling link: never opened
  Unresolved,  // a link, or an entry the listing did not type: a stat decides
};

// The entries of one directory, without . and .. . The names are packed
// into a pool, so that a directory of any size costs a handful of
// allocations, not one per name.
struct HostListing {
  NamePool names;
  std::vector<std::uint32_t> handles;  // each entry's name in `names`
  std::vector<HostKind> kinds;         // from the listing's entry type alone
};

struct HostFileInfo {
  HostKind kind = HostKind::Other;
  bool writable = false;  // some write permission bit (0222) is set
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The name was a symbolic link: the rest describes what it points to
  // (HostOpenCheckedAt), or the link itself (HostStatNoFollowAt).
  bool link = false;
  // The effective user owns the file or is root, and so may read it without
  // moving its access time (HostAccessTime::Leave).
  bool ownedByUser = false;
};

// The size of a file system and the part of it that an unprivileged user
// may still fill.
struct HostSpace {
  std::uint64_t totalBytes = 0;
  std::uint64_t availableBytes = 0;
};

enum class HostAccess { ReadWrite, WriteOnly, ReadOnly };

// Whether an open follows a link in the last part of the name.
enum class HostLinks { Follow, Refuse };

// Whether reads through a descriptor move the file's access time, as any
// read does (Update), or leave it (Leave, O_NOATIME). The host grants Leave
// only to the file's owner or to one who may change the file's times; a
// refusal opens the file as with Update.
enum class HostAccessTime { Update, Leave };

// Bytes moved, and the errno that stopped the transfer before `count`
// bytes (0 when nothing did; reaching the end of the file is no error).
struct HostTransfer {
  std::int64_t count = 0;
  int error = 0;
};

// Makes sure descriptors 0, 1 and 2 are open, each one that is not on
// /dev/null (read-only for 0, write-only for 1 and 2), so that no file the
// program opens later takes the number of a standard stream. To be called
// before anything else opens a descriptor.
int HostOpenStandardDescriptors();

// A directory descriptor (close-on-exec) for an absolute host path.
int HostOpenDirectoryPath(const std::string& path);

// A directory descriptor for `name` inside `directoryFd`.
int HostOpenDirectoryAt(int directoryFd, const char* name);

// Lists the directory; `listing` is replaced.
int HostReadDirectory(int directoryFd, HostListing& listing);

// What `name` inside `directoryFd` is, following links (a dangling link
// fails with -ENOENT).
int HostStatAt(int directoryFd, const char* name, HostFileInfo& info);

// What the open descriptor is.
int HostStat(int fd, HostFileInfo& info);

// What `name` inside `directoryFd` is itself: a link is described as a
// link (kind Other, `link` set), not followed.
int HostStatNoFollowAt(int directoryFd, const char* name, HostFileInfo& info);

// The text of the symbolic link `name` inside `directoryFd`.
int HostReadLinkAt(int directoryFd, const char* name, std::string& target);

// Opens `name` inside `directoryFd` without blocking, without making it a
// controlling terminal and without creating it, then confirms on the open
// descriptor that it is a regular file: anything else is closed again and
// answers -ENOENT, so that a FIFO or device put there between a check and
// the open is never used. `info` receives what the descriptor is. With
// HostLinks::Refuse a link fails with -ELOOP, unopened.
int HostOpenFileAt(int directoryFd, const char* name, HostAccess access, HostFileInfo& info,
                   HostLinks links = HostLinks::Follow, HostAccessTime accessTime = HostAccessTime::Update);

// Opens `name` inside `directoryFd` with the flags of HostOpenFileAt, never
// following a link in the last part of the name (-ELOOP, unopened), and
// without looking at what it opened: for a name that was found a regular
// file a moment before. Whatever was put there since cannot make the open
// wait (a FIFO opens at once, a socket refuses) or take a terminal; a
// positioned read of a FIFO, socket or terminal fails (-ESPIPE), and a
// directory refuses to be opened for writing or read (-EISDIR). Before
// anything is written through the descriptor, HostStat must confirm it.
int HostOpenFoundAt(int directoryFd, const char* name, HostAccess access);

// Opens `name` inside `directoryFd` having looked at the object first: a
// path-only descriptor (which opens no device and wakes no FIFO writer),
// following a link in the last part only with HostLinks::Follow, is looked
// at, and only a regular file is then opened for `access`, through that
// descriptor, so that what is opened is what was looked at. A directory
// answers -EISDIR, anything else but a regular file -ENOENT, a link with
// HostLinks::Refuse -ELOOP, all unopened. `info` receives what was looked
// at, with `link` set when the name was a link (followed or refused). Without /proc the regular
// file is opened by name, refusing links, and must be the same file.
int HostOpenCheckedAt(int directoryFd, const char* name, HostAccess access, HostFileInfo& info,
                      HostLinks links);

// A second descriptor for the very file that `fd` holds, for `access`, as
// an open of that file asks the host (permissions, a read-only mount). Made
// through /proc; without /proc, `name` inside `directoryFd` is opened,
// refusing links, and answers -ENOENT unless it is the same file (and at
// once when `name` is null).
int HostReopen(int fd, int directoryFd, const char* name, HostAccess access);

// Takes an exclusive lock of the whole file for the open descriptor, an
// open file description lock (which excludes fcntl and other such locks)
// and a flock(2) lock, without waiting: -EWOULDBLOCK when another holder
// has either. A file system that keeps no locks is no failure. Closing the
// descriptor releases both.
int HostLockForWriting(int fd);

// Reads up to `count` bytes at byte `offset`, retrying short reads until the
// count or the end of the file.
HostTransfer HostReadAt(int fd, char* buffer, std::size_t count, std::int64_t offset);

// HostReadAt, asking the page cache first (ReadIfCached in page_cache.h):
// `cached` tells what it answered; bytes it did not give are then read as
// HostReadAt reads them. For the cache warm-up's probe
// (platform/dosfs/cache_warmup.h).
HostTransfer HostReadAtIfCached(int fd, char* buffer, std::size_t count, std::int64_t offset,
                                PageCacheAnswer& cached);

// Writes `count` bytes at byte `offset`, retrying short writes until all are
// written or the host refuses the rest.
HostTransfer HostWriteAt(int fd, const char* buffer, std::size_t count, std::int64_t offset);

// Sets the file's modification and access times to now.
int HostStampNow(int fd);

// Sets the file's modification time back to the given moment (a write that
// the host refused may have moved it: Linux stamps a file when a write
// begins, before it finds the disk full).
int HostSetModified(int fd, std::int64_t seconds, std::int64_t nanoseconds);

// Closes the descriptor. Linux releases it even when this fails.
int HostClose(int fd);

// Takes the exclusive advisory lock (flock) of the directory open as
// `directoryFd`, without waiting: runs of the program that move files into
// one directory take turns at checking a name there and renaming. 0;
// -EWOULDBLOCK while another process holds it (the caller decides how long
// to try again); another negative errno when the file system has no such
// locks (the caller then goes on without).
int HostLockDirectory(int directoryFd);

// Releases the lock HostLockDirectory took.
void HostUnlockDirectory(int directoryFd);

// The space of the file system that holds `path`.
int HostSpaceOf(const std::string& path, HostSpace& space);

// A clock that only goes forward, in milliseconds from some fixed moment.
std::int64_t HostMonotonicMilliseconds();

// Sleeps for `milliseconds` (a signal may cut it short).
void HostPauseMilliseconds(int milliseconds);

// The process's working directory.
int HostWorkingDirectory(std::string& path);

// `path` with every link, . and .. resolved.
int HostRealPath(const std::string& path, std::string& resolved);
