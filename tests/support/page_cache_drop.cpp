/*
 * Pushes the files of one directory out of the page cache and checks that they went. DropPagesOf
 * lists the files, drops each one, then asks FirstPageCached about each; the first failure ends
 * the work with a reason in `why`.
 */
#include "tests/support/page_cache_drop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

std::vector<std::string> RegularFiles(const std::string& directory) {
  std::vector<std::string> files;
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return files;
  while (const dirent* entry = readdir(listing)) {
    const std::string path = directory + "/" + entry->d_name;
    struct stat info;
    // lstat leaves symbolic links out, so files elsewhere are not touched; an empty file has no
    // page to drop.
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) files.push_back(path);
  }
  closedir(listing);
  return files;
}

}  // namespace

bool FirstPageCached(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const long pageBytes = sysconf(_SC_PAGESIZE);
  void* mapped = mmap(nullptr, static_cast<std::size_t>(pageBytes), PROT_READ, MAP_SHARED, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (mapped == MAP_FAILED) return false;
  unsigned char resident = 0;
  const bool asked = mincore(mapped, static_cast<std::size_t>(pageBytes), &resident) == 0;
  munmap(mapped, static_cast<std::size_t>(pageBytes));
  // Only the lowest bit of mincore's answer says whether the page is resident.
  return asked && (resident & 1) != 0;
}

bool DropPagesOf(const std::string& directory, std::string& why) {
  const std::vector<std::string> files = RegularFiles(directory);
  for (const std::string& path : files) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why = "cannot open " + path;
      return false;
    }
    // Dirty pages are not dropped, so they are written out first; length 0 means up to the end of
    // the file.
    const bool dropped = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    if (!dropped) {
      why = "the host refuses to drop the pages of " + path;
      return false;
    }
  }
  // The advice can succeed without effect, hence this second look.
  for (const std::string& path : files) {
    if (FirstPageCached(path)) {
      why = "the pages of " + path +
            " stay in memory after they were dropped (tmpfs keeps its files there): no cold disk to show";
      return false;
    }
  }
  return true;
}
