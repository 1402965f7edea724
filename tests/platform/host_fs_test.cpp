// The POSIX wrappers under the DOS view, on real files.
#include "platform/host/host_fs.h"
#include "platform/host/host_calls_testing.h"
#include "platform/host/safe_move.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Holds a temporary directory and a descriptor on it, which the calls under test take as the
// starting point for names. The descriptor is closed in TearDown, before dir is destroyed with the
// fixture.
struct HostFs : ::testing::Test {
  void SetUp() override {
    fd = HostOpenDirectoryPath(dir.path());
    ASSERT_GE(fd, 0);
  }
  void TearDown() override { HostClose(fd); }
  TempDir dir;
  int fd = -1;
};

TEST_F(HostFs, AListingHoldsEveryNameWithTheKindItsEntryGives) {
  dir.WriteFile("file", "x");
  dir.MakeDir("dir");
  ASSERT_EQ(mkfifo(dir.At("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("file", dir.At("link").c_str()), 0);
  HostListing listing;
  ASSERT_EQ(HostReadDirectory(fd, listing), 0);
  // Four entries were made and four are expected, so "." and ".." must be left out.
  ASSERT_EQ(listing.handles.size(), 4u);
  std::set<std::pair<std::string, HostKind>> entries;
  for (std::size_t i = 0; i < listing.handles.size(); ++i) {
    // handles and kinds run in parallel: entry i has its kind at kinds[i], while its name is
    // looked up in listing.names through the handle. The set makes the check independent of the
    // order in which the directory returns its entries.
    entries.emplace(NameAt(listing.names, listing.handles[i]), listing.kinds[i]);
  }
  // ext4 and tmpfs type their entries; a file system that does not would
  // give Unresolved, which a stat settles.
  EXPECT_EQ(entries, (std::set<std::pair<std::string, HostKind>>{{"dir", HostKind::Directory},
                                                                 {"fifo", HostKind::Other},
                                                                 {"file", HostKind::Regular},
                                                                 {"link", HostKind::Unresolved}}));
  // Read again from the start, through the same descriptor.
  ASSERT_EQ(HostReadDirectory(fd, listing), 0);
  // Still four, not eight: the second read replaces the listing. It is not zero either, though the
  // first read had already taken the directory to its end.
  EXPECT_EQ(listing.handles.size(), 4u);
}

TEST_F(HostFs, OnlyARegularFileIsOpenedAndAFifoNeverBlocks) {
  dir.WriteFile("file", "content");
  dir.MakeDir("dir");
  ASSERT_EQ(mkfifo(dir.At("fifo").c_str(), 0644), 0);
  HostFileInfo info;
  // Both kinds of access matter: a plain open of a FIFO for reading waits until a writer comes, so
  // a missing check would hang the test, not fail it.
  for (const HostAccess access : {HostAccess::ReadOnly, HostAccess::ReadWrite}) {
    EXPECT_EQ(HostOpenFileAt(fd, "fifo", access, info), -ENOENT);
    EXPECT_LT(HostOpenFileAt(fd, "dir", access, info), 0);
  }
  EXPECT_EQ(HostOpenFileAt(fd, "missing", HostAccess::ReadOnly, info), -ENOENT);
  const int file = HostOpenFileAt(fd, "file", HostAccess::ReadWrite, info);
  ASSERT_GE(file, 0);
  EXPECT_EQ(info.kind, HostKind::Regular);
  EXPECT_EQ(info.size, 7);
  char buffer[16] = {};
  // Offset 3 in the seven bytes of "content" leaves "tent". Asking for 16 bytes then gives a count
  // of 4 and no error.
  const HostTransfer read = HostReadAt(file, buffer, sizeof buffer, 3);
  EXPECT_EQ(read.count, 4);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(std::string(buffer, 4), "tent");
  // Three bytes written at offset 0 replace "con" and leave the rest, so the file keeps its length
  // of 7.
  const HostTransfer written = HostWriteAt(file, "CON", 3, 0);
  EXPECT_EQ(written.count, 3);
  EXPECT_EQ(HostClose(file), 0);
  EXPECT_EQ(dir.ReadFile("file"), "CONtent");
}

TEST_F(HostFs, AnOpenThatRefusesLinksLeavesThemUnopened) {
  dir.WriteFile("file", "content");
  ASSERT_EQ(symlink("file", dir.At("link").c_str()), 0);
  HostFileInfo info;
  EXPECT_EQ(HostOpenFileAt(fd, "link", HostAccess::ReadOnly, info, HostLinks::Refuse), -ELOOP);
  // Without the last argument links are followed, so the same name now opens.
  const int followed = HostOpenFileAt(fd, "link", HostAccess::ReadOnly, info);
  ASSERT_GE(followed, 0);
  EXPECT_EQ(HostClose(followed), 0);
  const int file = HostOpenFileAt(fd, "file", HostAccess::ReadOnly, info, HostLinks::Refuse);
  ASSERT_GE(file, 0);
  EXPECT_EQ(info.size, 7);
  EXPECT_EQ(HostClose(file), 0);
}

// What may have taken a found file's place by the time it is opened: none
// of it makes the open or the read wait, and none of it reads as a file.
TEST_F(HostFs, AnOpenOfAFoundNameNeverWaitsAndAReadTellsWhatIsNoFile) {
  ASSERT_EQ(mkfifo(dir.At("fifo").c_str(), 0666), 0);
  dir.MakeDir("dir");
  dir.WriteFile("file", "content");
  ASSERT_EQ(symlink("file", dir.At("link").c_str()), 0);
  const int fifo = HostOpenFoundAt(fd, "fifo", HostAccess::ReadWrite);
  ASSERT_GE(fifo, 0) << "a FIFO without a writer opens at once";
  char buffer[11];
  // A FIFO has no position, so a read at an offset fails with ESPIPE and does not wait for data.
  // The transfer carries the errno as a positive number, whereas the opens return it negated.
  EXPECT_EQ(HostReadAt(fifo, buffer, sizeof buffer, 0).error, ESPIPE);
  EXPECT_EQ(HostClose(fifo), 0);
  // The host refuses to open a directory for writing, so here the open itself gives the answer and
  // no read is needed.
  EXPECT_EQ(HostOpenFoundAt(fd, "dir", HostAccess::ReadWrite), -EISDIR);
  EXPECT_EQ(HostOpenFoundAt(fd, "link", HostAccess::ReadWrite), -ELOOP);
  const int file = HostOpenFoundAt(fd, "file", HostAccess::ReadOnly);
  ASSERT_GE(file, 0);
  EXPECT_EQ(HostReadAt(file, buffer, sizeof buffer, 0).count, 7);
  EXPECT_EQ(HostClose(file), 0);
}

TEST_F(HostFs, StatFollowsLinksAndSeesWritePermission) {
  dir.WriteFile("file", "12345");
  ASSERT_EQ(chmod(dir.At("file").c_str(), 0444), 0);
  ASSERT_EQ(symlink("file", dir.At("link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", dir.At("dangling").c_str()), 0);
  HostFileInfo info;
  // The kind, size and permission are those of the target: 5 bytes and mode 0444, not the values
  // of the link itself.
  ASSERT_EQ(HostStatAt(fd, "link", info), 0);
  EXPECT_EQ(info.kind, HostKind::Regular);
  EXPECT_EQ(info.size, 5);
  EXPECT_FALSE(info.writable);
  EXPECT_EQ(HostStatAt(fd, "dangling", info), -ENOENT);
}

TEST_F(HostFs, ARenameNeverReplaces) {
  dir.WriteFile("from", "moving");
  dir.WriteFile("taken", "staying");
  dir.MakeDir("sub");
  const int sub = HostOpenDirectoryAt(fd, "sub");
  ASSERT_GE(sub, 0);
  // A plain rename would replace "taken" without a word, so both contents are checked after the
  // refusal.
  EXPECT_EQ(HostRenameNoReplace(fd, "from", fd, "taken"), -EEXIST);
  EXPECT_EQ(dir.ReadFile("from"), "moving");
  EXPECT_EQ(dir.ReadFile("taken"), "staying");
  // POSIX rename of a name onto itself succeeds and does nothing. Here the target name exists, so
  // the answer is -EEXIST as for any other taken name.
  EXPECT_EQ(HostRenameNoReplace(fd, "from", fd, "from"), -EEXIST);
  EXPECT_EQ(HostRenameNoReplace(fd, "missing", sub, "x"), -ENOENT);
  // The two names are resolved against different descriptors, so this is a move from one directory
  // into another.
  EXPECT_EQ(HostRenameNoReplace(fd, "from", sub, "moved"), 0);
  EXPECT_EQ(dir.ReadFile("sub/moved"), "moving");
  EXPECT_FALSE(dir.Exists("from"));
  HostClose(sub);
}

// A file read through a descriptor opened with Leave keeps its access time;
// with Update the read moves it (its access time is older than its change,
// which even a relatime mount updates).
TEST_F(HostFs, AReadLeavesTheAccessTimeOnlyWhenAskedTo) {
  dir.WriteFile("file", "content");
  // utimensat takes the access time first and the modification time second, which makes the access
  // time 100 seconds the older.
  const timespec old[2] = {{946684800, 0}, {946684900, 0}};
  // Sets the old times anew on each call, so the second measurement does not depend on what the
  // first one left, and returns the access time found after one read.
  const auto accessTimeAfterRead = [&](HostAccessTime accessTime) {
    EXPECT_EQ(utimensat(AT_FDCWD, dir.At("file").c_str(), old, 0), 0);
    HostFileInfo info;
    const int file = HostOpenFileAt(fd, "file", HostAccess::ReadWrite, info, HostLinks::Refuse, accessTime);
    EXPECT_GE(file, 0);
    // Linux grants O_NOATIME to the file's owner or a privileged process. This process made the
    // file, so the flag should not be refused here.
    EXPECT_TRUE(info.ownedByUser);
    char buffer[11];
    EXPECT_EQ(HostReadAt(file, buffer, sizeof buffer, 0).count, 7);
    HostClose(file);
    struct stat status {};
    EXPECT_EQ(stat(dir.At("file").c_str(), &status), 0);
    return status.st_atime;
  };
  EXPECT_EQ(accessTimeAfterRead(HostAccessTime::Leave), 946684800);
  // If even an ordinary read leaves the time alone, as on a noatime mount, the check above proves
  // nothing, hence the skip.
  if (accessTimeAfterRead(HostAccessTime::Update) == 946684800)
    GTEST_SKIP() << "this file system does not keep access times";
}

// O_NOATIME is refused to one who may not change the file's times: the open
// is then made as any reader's, once more, and succeeds.
TEST_F(HostFs, ARefusalToLeaveTheAccessTimeOpensTheFileAsAnyReader) {
  dir.WriteFile("file", "content");
  // A static can be used without a capture, and a lambda without captures still converts to a
  // plain function pointer. It outlives the test, so it is cleared first.
  static std::vector<int> asked;
  asked.clear();
  HostCallTable.openat = [](int directoryFd, const char* name, int flags, mode_t mode) {
    asked.push_back(flags & O_NOATIME);
    if ((flags & O_NOATIME) != 0) {
      errno = EPERM;
      return -1;
    }
    // Goes to HostOwnCalls because HostCallTable.openat is this very lambda by now and would call
    // itself without end.
    return HostOwnCalls.openat(directoryFd, name, flags, mode);
  };
  HostFileInfo info;
  const int file =
      HostOpenFileAt(fd, "file", HostAccess::ReadWrite, info, HostLinks::Refuse, HostAccessTime::Leave);
  // Restored before the assertion, which leaves the test at once when it fails and would otherwise
  // hand the replaced call to the tests after it.
  RestoreHostCalls();
  ASSERT_GE(file, 0);
  // Exactly two opens: the first asks for O_NOATIME and is refused with EPERM, the second asks
  // without it and succeeds.
  EXPECT_EQ(asked, (std::vector<int>{O_NOATIME, 0}));
  EXPECT_EQ(info.size, 7);
  HostClose(file);
  // Any other refusal is the open's answer, not asked again.
  HostCallTable.openat = [](int, const char*, int flags, mode_t) {
    asked.push_back(flags & O_NOATIME);
    errno = EACCES;
    return -1;
  };
  // Drops the two entries of the first part, so that what follows counts this open alone.
  asked.clear();
  EXPECT_EQ(HostOpenFileAt(fd, "file", HostAccess::ReadWrite, info, HostLinks::Refuse, HostAccessTime::Leave),
            -EACCES);
  RestoreHostCalls();
  EXPECT_EQ(asked, (std::vector<int>{O_NOATIME}));
}

TEST_F(HostFs, TouchSetsTheStampToNow) {
  dir.WriteFile("file", "x");
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.At("file").c_str(), old, 0), 0);
  HostFileInfo info;
  // Opened for reading only: setting the stamp must work through such a descriptor too.
  const int file = HostOpenFileAt(fd, "file", HostAccess::ReadOnly, info);
  ASSERT_GE(file, 0);
  EXPECT_EQ(info.modifiedSeconds, 946684800);
  const time_t before = time(nullptr);
  EXPECT_EQ(HostStampNow(file), 0);
  // info still holds the values from the open, so it has to be filled again before the new stamp
  // can be compared.
  ASSERT_EQ(HostStat(file, info), 0);
  // The one second allows for a file time slightly behind the clock that time() reads.
  EXPECT_GE(info.modifiedSeconds, before - 1);
  HostClose(file);
}

}  // namespace

namespace {

// The checked open looks before it opens: only a regular file, reached by a
// link only when links are followed, is opened, and the descriptor holds
// the file that was looked at.
TEST_F(HostFs, ACheckedOpenOpensOnlyTheRegularFileItLookedAt) {
  dir.WriteFile("file", "content");
  dir.MakeDir("dir");
  ASSERT_EQ(mkfifo(dir.At("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("file", dir.At("link").c_str()), 0);
  ASSERT_EQ(symlink("fifo", dir.At("to-fifo").c_str()), 0);
  ASSERT_EQ(symlink("missing", dir.At("dangling").c_str()), 0);
  struct Case {
    const char* name;
    HostLinks links;
    int expected;  // 0: opened
    bool link;
  };
  const Case cases[] = {
      {"file", HostLinks::Refuse, 0, false},          {"link", HostLinks::Follow, 0, true},
      {"link", HostLinks::Refuse, -ELOOP, true},      {"dir", HostLinks::Follow, -EISDIR, false},
      {"fifo", HostLinks::Follow, -ENOENT, false},    {"to-fifo", HostLinks::Follow, -ENOENT, true},
      {"dangling", HostLinks::Follow, -ENOENT, true}, {"missing", HostLinks::Follow, -ENOENT, false},
  };
  struct stat file {};
  ASSERT_EQ(stat(dir.At("file").c_str(), &file), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.links == HostLinks::Follow ? " followed" : " refused"));
    HostFileInfo info;
    const int opened = HostOpenCheckedAt(fd, c.name, HostAccess::ReadOnly, info, c.links);
    if (c.expected != 0) {
      EXPECT_EQ(opened, c.expected);
      // For "fifo" and "missing", which fail with -ENOENT and are no links, info.link is left
      // unchecked. "dangling" and "to-fifo" fail with the same number but must still be reported
      // as links.
      if (c.expected != -ENOENT || c.link) {
        EXPECT_EQ(info.link, c.link);
      }
      continue;
    }
    ASSERT_GE(opened, 0);
    EXPECT_EQ(info.link, c.link);
    // For the followed link this is the inode of "file", the target, and not that of the link. The
    // fstat below then shows that the descriptor holds the same file that info describes.
    EXPECT_EQ(info.inode, static_cast<std::uint64_t>(file.st_ino));
    struct stat held {};
    ASSERT_EQ(fstat(opened, &held), 0);
    EXPECT_EQ(held.st_ino, file.st_ino);
    // F_GETFL returns other status flags as well, so the mask keeps just the access mode.
    EXPECT_EQ(fcntl(opened, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(HostClose(opened), 0);
  }
}

// A reopen for writing reaches the very file the first descriptor holds,
// even after its name was given to another file; the lock for writing
// excludes a second holder.
TEST_F(HostFs, AReopenReachesTheSameFileAndTheLockExcludesAnother) {
  dir.WriteFile("file", "first");
  HostFileInfo info;
  const int reading = HostOpenCheckedAt(fd, "file", HostAccess::ReadOnly, info, HostLinks::Refuse);
  ASSERT_GE(reading, 0);
  // The rename keeps the file and its open descriptor under the name "first", and the next line
  // creates a different file under the old name.
  ASSERT_EQ(rename(dir.At("file").c_str(), dir.At("first").c_str()), 0);
  dir.WriteFile("file", "other");
  // The name passed is the old one, which now belongs to the other file. The write must land in
  // "first" all the same, so the reopen has to follow the descriptor and not the name.
  const int writing = HostReopen(reading, fd, "file", HostAccess::ReadWrite);
  ASSERT_GE(writing, 0);
  EXPECT_EQ(HostWriteAt(writing, "F", 1, 0).count, 1);
  EXPECT_EQ(dir.ReadFile("first"), "First");
  EXPECT_EQ(dir.ReadFile("file"), "other");
  EXPECT_EQ(HostLockForWriting(writing), 0);
  // This is an open of its own on the file that writing has locked. The lock must therefore
  // exclude it even within one process, and it must answer -EWOULDBLOCK at once instead of
  // waiting.
  const int second = HostReopen(reading, fd, "first", HostAccess::ReadWrite);
  ASSERT_GE(second, 0);
  EXPECT_EQ(HostLockForWriting(second), -EWOULDBLOCK);
  EXPECT_EQ(HostClose(writing), 0);
  EXPECT_EQ(HostLockForWriting(second), 0) << "closing released the lock";
  EXPECT_EQ(HostClose(second), 0);
  EXPECT_EQ(HostClose(reading), 0);
}

}  // namespace
