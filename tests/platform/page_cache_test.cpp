// The one answer to "is this page cached?": cached, not cached, or cannot
// tell, on the file systems where the read that never waits is refused as
// well as where it is taken.
#include "platform/host/page_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/page_cache_drop.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kBytes = "GIF89a header";

struct Asked {
  PageCacheAnswer answer = PageCacheAnswer::CannotTell;
  std::string bytes;  // what the call read
};

Asked Ask(const std::string& path) {
  Asked asked;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return asked;
  }
  char buffer[64];
  std::int64_t got = -1;
  asked.answer = ReadIfCached(fd, buffer, sizeof buffer, 0, got);
  close(fd);
  if (got < 0 || got > static_cast<std::int64_t>(sizeof buffer)) {
    ADD_FAILURE() << "got " << got;
    return asked;
  }
  asked.bytes.assign(buffer, static_cast<std::size_t>(got));
  return asked;
}

// Writes the file `name` of `directory` and reads it, so that it is cached.
std::string WrittenAndRead(const std::string& directory, const std::string& name) {
  const std::string path = directory + "/" + name;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, kBytes.data(), kBytes.size()), static_cast<ssize_t>(kBytes.size()));
  close(fd);
  char buffer[64];
  const int again = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GT(read(again, buffer, sizeof buffer), 0);
  close(again);
  return path;
}

// A cached file answers Cached with its bytes; one whose pages were dropped
// answers NotCached and reads nothing: on the temporary folder's own file
// system, and through an overlay of it, which refuses the read that never
// waits.
TEST(PageCache, CachedAndDroppedPagesAreToldApart) {
  TempDir root;
  for (const char* part : {"lower", "upper", "work", "overlay"}) root.MakeDir(part);
  const ScopedMount overlay(
      "overlay", root.At("overlay"),
      "lowerdir=" + root.At("lower") + ",upperdir=" + root.At("upper") + ",workdir=" + root.At("work"));
  struct Case {
    const char* what;
    std::string directory;  // where the file is made and asked
    std::string beneath;    // where its pages live
  };
  std::vector<Case> cases = {{"plain", root.path(), root.path()}};
  if (overlay.mounted) cases.push_back({"overlay", root.At("overlay"), root.At("upper")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WrittenAndRead(c.directory, "A.GIF");
    const Asked cached = Ask(path);
    EXPECT_EQ(cached.answer, PageCacheAnswer::Cached);
    EXPECT_TRUE(cached.bytes.empty() || cached.bytes == kBytes) << cached.bytes;
    // The read that does not wait starts the disk on a page it lacks, and a
    // fast disk (a virtual one under load) may bring the page in before the
    // read gives up: so the pages are dropped and asked about a few times,
    // and one answer NotCached shows a dropped page told apart.
    Asked dropped;
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::string why;
      if (!DropPagesOf(c.beneath, why)) GTEST_SKIP() << why;
      dropped = Ask(path);
      if (dropped.answer == PageCacheAnswer::NotCached) break;
    }
    EXPECT_EQ(dropped.answer, PageCacheAnswer::NotCached);
    EXPECT_EQ(dropped.bytes, "");
  }
  if (!overlay.mounted) GTEST_SKIP() << "cannot mount an overlay here: " << std::strerror(overlay.error);
}

// A tmpfs keeps its files in memory: whatever was done to the pages, they
// count as cached, since no read of them waits for a disk.
TEST(PageCache, ATmpfsFileIsAlwaysCached) {
  TempDir root;
  root.MakeDir("tmpfs");
  const ScopedMount tmpfs("tmpfs", root.At("tmpfs"), "size=1m");
  if (!tmpfs.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(tmpfs.error);
  const std::string path = WrittenAndRead(root.At("tmpfs"), "A.GIF");
  std::string why;
  EXPECT_FALSE(DropPagesOf(root.At("tmpfs"), why)) << "tmpfs pages cannot be dropped";
  EXPECT_EQ(Ask(path).answer, PageCacheAnswer::Cached);
}

}  // namespace
