// The directory tables' descriptors: a bounded number stays open, and a
// directory whose descriptor was let go is reached again.
#include "platform/dosfs/tables/dir_cache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fault_seam_testing.h"
#include "platform/file_services.h"
#include "platform/int21/dos_view_testing.h"
#include "tests/support/descriptors.h"
#include "tests/support/dos_calls.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace {

// Whether the process holds an inotify instance (the directory watches').
bool WatchInstanceOpen() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error).string() == "anon_inode:inotify") return true;
  }
  return false;
}

TEST(DirCache, ManyDirectoriesKeepABoundedNumberOfDescriptorsOpen) {
  TempDir dir;
  constexpr int kDirectories = static_cast<int>(kMaxOpenDirectories) * 2;
  for (int i = 0; i < kDirectories; ++i) {
    const std::string name = "D" + std::to_string(i);
    dir.MakeDir(name);
    dir.WriteFile(name + "/FILE.GIF", name);
  }
  MapDrives("D=" + dir.path());
  const int before = OpenDescriptors();
  ASSERT_GE(before, 0) << "no /proc/self/fd here";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kDirectories; ++i) {
      SCOPED_TRACE(i);
      const std::string name = "D" + std::to_string(i);
      EXPECT_EQ(ReadThroughDos("D:\\" + name + "\\FILE.GIF"), name);
      EXPECT_EQ(SearchNames("D:\\" + name + "\\*.GIF"), std::vector<std::string>{"FILE.GIF"});
    }
  }
  // Every search has ended, so no look-ahead holds one: the tables hold
  // as many as they may keep, and no more, beside the one instance of their
  // watches where the file system has them.
  EXPECT_EQ(OpenDescriptors(),
            before + static_cast<int>(kMaxOpenDirectories) + (WatchInstanceOpen() ? 1 : 0));
  MapDrives("D=" + dir.path());
  EXPECT_EQ(OpenDescriptors(), before) << "a reset closes them all";
}

}  // namespace

// A directory that changed and could not be read again is read again at the
// next look, not taken as seen: nothing that came meanwhile stays unseen.
TEST(DirCache, AListingThatFailedIsMadeAgainAtTheNextLook) {
  TempDir dir;
  dir.MakeDir("PICS");
  dir.WriteFile("PICS/A.GIF", "a");
  MapDrives("D=" + dir.path());
  ASSERT_EQ(SearchNames("D:\\PICS\\*.GIF"), std::vector<std::string>{"A.GIF"});
  dir.WriteFile("PICS/B.GIF", "b");
  const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.At("PICS").c_str(), later, 0), 0);
  PlantFault(FaultPoint::Listing, EIO);
  TransferArea area;
  EXPECT_EQ(FindFirstIn(area, "D:\\PICS\\*.GIF"), 3) << "a directory that cannot be read is not searched";
  ClearFaults();
  EXPECT_EQ(SearchNames("D:\\PICS\\*.GIF"), (std::vector<std::string>{"A.GIF", "B.GIF"}));
}

namespace {

// Whether this process has an inotify watch on the directory at `path`, as
// /proc/self/fdinfo shows it.
bool Watched(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  char inode[32];
  std::snprintf(inode, sizeof inode, " ino:%llx ", static_cast<unsigned long long>(status.st_ino));
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
    std::ifstream info(entry.path());
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("inotify wd:", 0) == 0 && line.find(inode) != std::string::npos) return true;
    }
  }
  return false;
}

// A directory that another process changes is watched from its first
// change on, and what the watch tells keeps its table up to date: names
// that came (a case twin among them, which a move must not meet), went or
// were renamed, without the directory being read whole again.
TEST(DirCache, ADirectoryAnotherProcessChangesIsKeptUpToDateByAWatch) {
  TempDir dir;
  dir.MakeDir("PICS");
  dir.MakeDir("SVGA");
  dir.WriteFile("PICS/A.GIF", "a");
  dir.WriteFile("PICS/B.GIF", "b");
  dir.WriteFile("SVGA/OLD.GIF", "old");
  MapDrives("D=" + dir.path());
  RenameFile("D:\\PICS\\A.GIF", "D:\\SVGA\\A.GIF");
  dir.WriteFile("SVGA/X.GIF", "x");
  const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.At("SVGA").c_str(), later, 0), 0);
  EXPECT_EQ(SearchNames("D:\\SVGA\\*.GIF"), (std::vector<std::string>{"A.GIF", "OLD.GIF", "X.GIF"}));
  if (!Watched(dir.At("SVGA"))) {
    ResetDosView();
    GTEST_SKIP() << "no watch here: the file system of " << dir.path() << " is not one a watch sees whole";
  }
  dir.WriteFile("SVGA/b.gif", "twin");
  ASSERT_EQ(std::remove(dir.At("SVGA/OLD.GIF").c_str()), 0);
  ASSERT_EQ(std::rename(dir.At("SVGA/X.GIF").c_str(), dir.At("SVGA/Y.GIF").c_str()), 0);
  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\PICS\\B.GIF", "D:\\SVGA\\B.GIF"); }), kErrFileAlreadyExists);
  EXPECT_EQ(SearchNames("D:\\SVGA\\*.GIF"), (std::vector<std::string>{"A.GIF", "B.GIF", "Y.GIF"}));
  EXPECT_EQ(ReadThroughDos("D:\\SVGA\\B.GIF"), "twin");
  EXPECT_EQ(dir.List("PICS"), std::vector<std::string>{"B.GIF"});
  ResetDosView();
  EXPECT_FALSE(Watched(dir.At("SVGA"))) << "a reset ends the watches";
}

// A run that moves nothing makes no watch; its first move begins them. The
// folder moved into was listed before it was watched, so it is read whole
// again at that move: a case twin that another process put there meanwhile,
// leaving the folder's time as it was, is met all the same.
TEST(DirCache, WatchesBeginAtTheFirstMoveAndMissNothingOfTheFolderListedBefore) {
  TempDir dir;
  dir.MakeDir("PICS");
  dir.MakeDir("SVGA");
  dir.WriteFile("PICS/B.GIF", "b");
  dir.WriteFile("SVGA/OLD.GIF", "old");
  MapDrives("D=" + dir.path());
  EXPECT_EQ(SearchNames("D:\\PICS\\*.GIF"), std::vector<std::string>{"B.GIF"});
  EXPECT_EQ(ReadThroughDos("D:\\PICS\\B.GIF"), "b");
  EXPECT_EQ(SearchNames("D:\\SVGA\\*.GIF"), std::vector<std::string>{"OLD.GIF"});
  EXPECT_FALSE(WatchInstanceOpen()) << "a run that follows no directory makes no watch instance";
  struct stat before {};
  ASSERT_EQ(stat(dir.At("SVGA").c_str(), &before), 0);
  dir.WriteFile("SVGA/b.gif", "twin");
  const timespec unchanged[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.At("SVGA").c_str(), unchanged, 0), 0);
  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\PICS\\B.GIF", "D:\\SVGA\\B.GIF"); }), kErrFileAlreadyExists);
  EXPECT_EQ(dir.List("SVGA"), (std::vector<std::string>{"OLD.GIF", "b.gif"}));
  EXPECT_EQ(dir.List("PICS"), std::vector<std::string>{"B.GIF"});
  ResetDosView();
}

// A followed directory whose watch told of nothing but the program's own
// moves for a long while goes back to its modification time, and a change
// by another process after that is seen all the same.
TEST(DirCache, AfterALongQuietWatchAChangeByAnotherProcessIsStillSeen) {
  TempDir dir;
  dir.MakeDir("PICS");
  dir.MakeDir("SVGA");
  constexpr int kMoves = 400;
  for (int i = 0; i < kMoves; ++i) dir.WriteFile("PICS/P" + std::to_string(i) + ".GIF", "p");
  dir.WriteFile("PICS/LAST.GIF", "last");
  MapDrives("D=" + dir.path());
  for (int i = 0; i < kMoves; ++i) {
    const std::string name = "P" + std::to_string(i) + ".GIF";
    RenameFile("D:\\PICS\\" + name, "D:\\SVGA\\" + name);
  }
  dir.WriteFile("SVGA/last.gif", "twin");
  const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.At("SVGA").c_str(), later, 0), 0);
  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\PICS\\LAST.GIF", "D:\\SVGA\\LAST.GIF"); }), kErrFileAlreadyExists);
  EXPECT_EQ(dir.List("PICS"), std::vector<std::string>{"LAST.GIF"});
  ResetDosView();
}

}  // namespace
