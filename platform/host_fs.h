// The host file system, thinly: each function is one POSIX call or a short
// fixed sequence of them. Success gives 0 (or a descriptor, or a count);
// failure gives the negated errno. Nothing here knows DOS: names are host
// bytes ended by a NUL, and the DOS view above decides what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/name_pool.h"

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

// Bytes moved, and the errno that stopped the transfer before `count`
// bytes (0 when nothing did; reaching the end of the file is no error).
struct HostTransfer {
  std::int64_t count = 0;
  int error = 0;
};

// Local civil time of a moment.
struct HostCalendar {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;  // 0 to 60
};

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

// Opens `name` inside `directoryFd` without blocking, without making it a
// controlling terminal and without creating it, then confirms on the open
// descriptor that it is a regular file: anything else is closed again and
// answers -ENOENT, so that a FIFO or device put there between a check and
// the open is never used. `info` receives what the descriptor is. With
// HostLinks::Refuse a link fails with -ELOOP, unopened.
int HostOpenFileAt(int directoryFd, const char* name, HostAccess access, HostFileInfo& info,
                   HostLinks links = HostLinks::Follow);

// Opens `name` inside `directoryFd` with the flags of HostOpenFileAt, never
// following a link in the last part of the name (-ELOOP, unopened), and
// without looking at what it opened: for a name that was found a regular
// file a moment before. Whatever was put there since cannot make the open
// wait (a FIFO opens at once, a socket refuses) or take a terminal; a
// positioned read of a FIFO, socket or terminal fails (-ESPIPE), and a
// directory refuses to be opened for writing or read (-EISDIR). Before
// anything is written through the descriptor, HostStat must confirm it.
int HostOpenFoundAt(int directoryFd, const char* name, HostAccess access);

// Reads up to `count` bytes at byte `offset`, retrying short reads until the
// count or the end of the file.
HostTransfer HostReadAt(int fd, char* buffer, std::size_t count, std::int64_t offset);

// HostReadAt, asking first for what the page cache holds, without waiting
// for the disk: `cached` is false when the bytes were not there (they are
// then read as HostReadAt reads them, one call more). A host that cannot
// tell counts as cached. For the cache warm-up's probe
// (platform/cache_warmup.h).
HostTransfer HostReadAtIfCached(int fd, char* buffer, std::size_t count, std::int64_t offset, bool& cached);

// Writes `count` bytes at byte `offset`, retrying short writes until all are
// written or the host refuses the rest.
HostTransfer HostWriteAt(int fd, const char* buffer, std::size_t count, std::int64_t offset);

// Sets the file's modification and access times to now.
int HostTouch(int fd);

// Sets the file's modification time back to the given moment (a write that
// the host refused may have moved it: Linux stamps a file when a write
// begins, before it finds the disk full).
int HostSetModified(int fd, std::int64_t seconds, std::int64_t nanoseconds);

// Closes the descriptor. Linux releases it even when this fails.
int HostClose(int fd);

// Moves `fromName` in `fromDirectoryFd` to `toName` in `toDirectoryFd`,
// never replacing an entry of the target name (-EEXIST then), atomically
// where the file system allows: renameat2 with RENAME_NOREPLACE; where the
// file system does not know that flag, a hard link to the new name and the
// removal of the old one (the link fails with EEXIST when the target
// exists); where it has no hard links either, a check that the target is
// absent followed by a plain rename, which leaves a short window.
int HostRenameNoReplace(int fromDirectoryFd, const char* fromName, int toDirectoryFd,
                        const char* toName);

// The space of the file system that holds `path`.
int HostSpaceOf(const std::string& path, HostSpace& space);

// The process's working directory.
int HostWorkingDirectory(std::string& path);

// `path` with every link, . and .. resolved.
int HostRealPath(const std::string& path, std::string& resolved);

// The local civil time of `seconds` since 1970; false when the host cannot
// represent it.
bool HostLocalCalendar(std::int64_t seconds, HostCalendar& calendar);
