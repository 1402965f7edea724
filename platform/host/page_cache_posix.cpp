#include "platform/host/page_cache.h"

#include <errno.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/base/system_calls.h"

namespace {

// Whether the file lives in memory, so that no read of it waits for a disk.
bool InMemoryFileSystem(int fd) {
  struct statfs about;
  if (fstatfs(fd, &about) != 0) return false;
  return about.f_type == TMPFS_MAGIC || about.f_type == RAMFS_MAGIC;
}

// mincore(2) on a file mapping shows the page cache only to a process that
// owns the file, may write it, or has the right to act as its owner; to any
// other it shows whether the page is mapped in its own tables, which a fresh
// mapping never is. Only the owner and root are taken as sure.
bool ShowsPageCache(const struct stat& file) {
  const uid_t user = geteuid();
  return user == 0 || user == file.st_uid;
}

PageCacheAnswer AskMincore(int fd, std::int64_t offset) {
  struct stat file;
  if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || !ShowsPageCache(file)) {
    return PageCacheAnswer::CannotTell;
  }
  // Past the end there is nothing to wait for.
  if (offset >= file.st_size) return PageCacheAnswer::Cached;
  const long pageBytes = sysconf(_SC_PAGESIZE);
  const off_t start = static_cast<off_t>(offset) / pageBytes * pageBytes;
  void* mapped = mmap(nullptr, static_cast<std::size_t>(pageBytes), PROT_READ, MAP_SHARED, fd, start);
  if (mapped == MAP_FAILED) return PageCacheAnswer::CannotTell;
  unsigned char resident = 0;
  const int asked = mincore(mapped, static_cast<std::size_t>(pageBytes), &resident);
  munmap(mapped, static_cast<std::size_t>(pageBytes));
  if (asked != 0) return PageCacheAnswer::CannotTell;
  return (resident & 1) != 0 ? PageCacheAnswer::Cached : PageCacheAnswer::NotCached;
}

}  // namespace

PageCacheAnswer ReadIfCached(int fd, char* buffer, std::size_t count, std::int64_t offset, std::int64_t& got,
                             Preadv2Call call) {
  got = 0;
  iovec whole{buffer, count};
  const ssize_t read =
      RetryOnInterrupt([&] { return call(fd, &whole, 1, static_cast<off_t>(offset), RWF_NOWAIT); });
  if (read >= 0) {
    got = read;
    return PageCacheAnswer::Cached;
  }
  if (errno == EAGAIN) return PageCacheAnswer::NotCached;
  if (errno != EOPNOTSUPP && errno != EINVAL && errno != ENOSYS) return PageCacheAnswer::CannotTell;
  if (InMemoryFileSystem(fd)) return PageCacheAnswer::Cached;
  return AskMincore(fd, offset);
}
