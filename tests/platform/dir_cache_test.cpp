// The directory tables' descriptors: a bounded number stays open, and a
// directory whose descriptor was let go is reached again.
#include "platform/dosfs/tables/dir_cache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform/base/fault_seam.h"
#include "tests/support/descriptors.h"
#include "tests/support/dos_calls.h"
#include "tests/support/temp_dir.h"

namespace {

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
  // as many as they may keep, and no more.
  EXPECT_EQ(OpenDescriptors(), before + static_cast<int>(kMaxOpenDirectories));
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
  PlantFault(FaultPoint::Listing, 0);
  TransferArea area;
  EXPECT_EQ(FindFirstIn(area, "D:\\PICS\\*.GIF"), 3) << "a directory that cannot be read is not searched";
  ClearFaults();
  EXPECT_EQ(SearchNames("D:\\PICS\\*.GIF"), (std::vector<std::string>{"A.GIF", "B.GIF"}));
}
