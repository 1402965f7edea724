// Whether a file's bytes are in the page cache: one answer, with three
// outcomes, for the scan's probe (HostReadAtIfCached in host_fs.h) and the
// look-ahead's looks (warmup_reads.h).
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

enum class PageCacheAnswer {
  Cached,      // the bytes are in memory: a read takes them without the disk
  NotCached,   // a read would wait for the disk
  CannotTell,  // the host gives no sound answer for this file
};

// Reads up to `count` bytes (at least one) at byte `offset` of the open file
// `fd` from the page cache alone, never waiting for the disk, and answers
// whether they were there; `got` is the number of bytes it read, fewer than
// `count` where the cache held fewer, none where the host refused the read:
// the caller reads the rest.
// Where the host refuses such a read (overlayfs, tmpfs, FUSE), it asks
// otherwise: a file system that keeps its files in memory (tmpfs, ramfs)
// has them cached; else mincore(2) on a mapping of the page answers, where
// the kernel shows this process the page cache of that file (its owner, or
// root); else CannotTell. A read error other than those gives CannotTell.
// `call` makes the read that does not wait: the host's own preadv2, or the
// scan's entry of the host's call table (platform/host/host_calls.h); the
// look-ahead's threads keep to the host's own.
using Preadv2Call = ssize_t (*)(int fd, const iovec* parts, int count, off_t offset, int flags);
PageCacheAnswer ReadIfCached(int fd, char* buffer, std::size_t count, std::int64_t offset, std::int64_t& got,
                             Preadv2Call call = &preadv2);
