// A file system that is full: moves onto it and write-backs on it lose,
// alter and add nothing, and the run goes on to its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>

#include "tests/support/e2e.h"
#include "tests/support/fault_pictures.h"
#include "tests/support/fault_runs.h"
#include "tests/support/file_census.h"
#include "tests/support/file_times.h"
#include "tests/support/output_lines.h"

namespace {

constexpr std::size_t kDiskBytes = 64 * 1024;
constexpr int kTimeLimitSeconds = 30;
constexpr std::time_t kOldStamp = 946684800;  // 1 January 2000

// Two pictures of each mode, named A.GIF to H.GIF.
void WriteMixedPictures(const TempDir& dir, const std::string& where, std::uint32_t count = 8) {
  for (std::uint32_t serial = 0; serial < count; ++serial) {
    const std::string name = std::string(1, static_cast<char>('A' + serial)) + ".GIF";
    dir.WriteFile(where + name, PictureBytes(MixedMode(serial), serial));
  }
}

BinaryRun RunOn(const std::string& driveRoot, const std::vector<std::string>& arguments) {
  return RunOnDrive(driveRoot, arguments, std::string(100, 'n'), {{"PRUVO", "$M"}}, kTimeLimitSeconds);
}

void ExpectCleanEnd(const BinaryRun& run) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(FaultFullDisk, MovesAndWriteBacksOnAFullDiskLoseNothing) {
  TempDir root;
  root.MakeDir("disk");
  ScopedTmpfs disk(root.At("disk"), kDiskBytes);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.error();
  for (const std::string& directory : EveryModeDirectory("disk/")) root.MakeDir(directory);
  WriteMixedPictures(root, "disk/");
  ASSERT_GT(FillUp(root.At("disk/FILLER.BIN")), 0u);
  const Census before = TakeCensus(root.path());

  std::vector<std::string> arguments = {"D:\\*.GIF", "/U"};
  for (const std::string& option : EveryModeOption("D:\\")) arguments.push_back(option);
  const BinaryRun run = RunOn(root.At("disk"), arguments);

  ExpectCleanEnd(run);
  EXPECT_EQ(ReportedNames(run.output), (std::vector<std::string>{"A.GIF", "B.GIF", "C.GIF", "D.GIF", "E.GIF",
                                                                 "F.GIF", "G.GIF", "H.GIF"}))
      << run.output;
  // A move within one file system takes no room: every one is made.
  std::vector<ExpectedFile> moved;
  Census unchanged = before;
  for (std::uint32_t serial = 0; serial < 8; ++serial) {
    const std::string name = std::string(1, static_cast<char>('A' + serial)) + ".GIF";
    moved.push_back(ExpectedFile{{std::string("disk/") + ModeDirectory(MixedMode(serial)) + "/" + name},
                                 {before.at("disk/" + name).bytes}});
    unchanged.erase("disk/" + name);
  }
  EXPECT_TRUE(LeavesExactly(TakeCensus(root.path()), moved, unchanged));
}

TEST(FaultFullDisk, ADestinationOnAFullDiskOfItsOwnRefusesEveryMove) {
  // The full disk is another host file system inside drive D:, so a move
  // there would be a copy: every one is refused with 74.
  TempDir root;
  root.MakeDir("pics/FULL");
  ScopedTmpfs full(root.At("pics/FULL"), kDiskBytes);
  if (!full.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << full.error();
  WriteMixedPictures(root, "pics/");
  ASSERT_GT(FillUp(root.At("pics/FULL/FILLER.BIN")), 0u);
  const Census before = TakeCensus(root.path());

  const BinaryRun run = RunOn(root.At("pics"), {"D:\\*.GIF", "/S:D:\\FULL\\", "/U"});

  ExpectCleanEnd(run);
  EXPECT_EQ(ErrorNumbers(run.output), (std::vector<int>{74, 74})) << run.output;  // D.GIF and H.GIF
  EXPECT_EQ(ReportedNames(run.output).size(), 8u) << run.output;
  EXPECT_TRUE(NothingLostOrAdded(before, TakeCensus(root.path()), {"pics/FULL"}));
}

TEST(FaultFullDisk, AMoveThatNeedsRoomOnAFullDiskIsRefusedAndLeavesTheFile) {
  // On ext4 a move into a directory whose blocks are full needs a new block,
  // which the full disk does not have.
  TempDir root;
  root.MakeDir("disk");
  ScopedExt4 disk(root.At("disk.img"), root.At("disk"), 1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.error();
  root.MakeDir("disk/SVGA");
  root.MakeDir("disk/VGA");
  root.WriteFile("disk/A.GIF", PictureBytes(PictureMode::Svga, 1));
  root.WriteFile("disk/B.GIF", PictureBytes(PictureMode::Vga, 2));
  root.WriteFile("disk/SVGA/LINKED", "linked");
  ASSERT_GT(FillUp(root.At("disk/FILLER.BIN")), 0u);
  ASSERT_GT(FillDirectory(root.At("disk/SVGA"), root.At("disk/SVGA/LINKED")), 0);
  const Census before = TakeCensus(root.At("disk"));

  const BinaryRun run = RunOn(root.At("disk"), {"D:\\*.GIF", "/U", "/S:D:\\SVGA\\", "/V:D:\\VGA\\"});

  ExpectCleanEnd(run);
  // The platform refuses the move for lack of room: 5, the number of a
  // refusal that is neither a missing file or directory, an existing
  // target nor another drive. B.GIF's move needs no new block.
  const std::vector<std::string> lines = OutputLines(run.output);
  ASSERT_EQ(lines.size(), 4u) << run.output;
  EXPECT_EQ(ErrorLineNumber(lines[1]), 5) << lines[1];
  EXPECT_EQ(lines[2], "A.GIF        SVGA");
  EXPECT_EQ(lines[3], "B.GIF        VGA");
  Census unchanged = before;
  unchanged.erase("A.GIF");
  unchanged.erase("B.GIF");
  EXPECT_TRUE(LeavesExactly(
      TakeCensus(root.At("disk")),
      {{{"A.GIF"}, {before.at("A.GIF").bytes}}, {{"VGA/B.GIF"}, {before.at("B.GIF").bytes}}}, unchanged));
}

// A tmpfs under root/disk holding A.GIF, HOLE.GIF (8 KiB whose first page is
// a hole: it takes no room until written, so its write-back needs a page
// that the full disk does not have) and Z.GIF, all stamped in 2000, and then
// filled up.
struct DiskWithAHole {
  TempDir root;
  std::unique_ptr<ScopedTmpfs> disk;
  std::string skipReason;

  DiskWithAHole() {
    root.MakeDir("disk");
    disk = std::make_unique<ScopedTmpfs>(root.At("disk"), kDiskBytes);
    if (!disk->mounted()) {
      skipReason = "cannot mount a small tmpfs here: " + disk->error();
      return;
    }
    root.WriteFile("disk/A.GIF", PictureBytes(PictureMode::Vga, 1));
    const int fd = open(root.At("disk/HOLE.GIF").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, 8192) != 0) skipReason = "cannot make a sparse file";
    if (fd >= 0) close(fd);
    root.WriteFile("disk/Z.GIF", PictureBytes(PictureMode::Svga, 2));
    const timespec old[2] = {{kOldStamp, 0}, {kOldStamp, 0}};
    for (const char* name : {"disk/A.GIF", "disk/HOLE.GIF", "disk/Z.GIF"}) {
      utimensat(AT_FDCWD, root.At(name).c_str(), old, 0);
    }
    if (FillUp(root.At("disk/FILLER.BIN")) == 0) skipReason = "cannot fill the tmpfs";
  }
};

TEST(FaultFullDisk, AWriteBackThatNeedsRoomFailsAndLeavesTheFileAsItWas) {
  DiskWithAHole disk;
  if (!disk.skipReason.empty()) GTEST_SKIP() << disk.skipReason;
  const Census before = TakeCensus(disk.root.path());

  const BinaryRun run = RunOn(disk.root.At("disk"), {"D:\\*.GIF", "/U"});

  ExpectCleanEnd(run);
  const std::vector<std::string> lines = OutputLines(run.output);
  ASSERT_EQ(lines.size(), 5u) << run.output;
  EXPECT_EQ(lines[1], "A.GIF        VGA");
  EXPECT_EQ(ErrorLineNumber(lines[2]), 61) << lines[2];
  EXPECT_EQ(lines[3], "HOLE.GIF     SVGA");
  EXPECT_EQ(lines[4], "Z.GIF        SVGA");
  EXPECT_TRUE(NothingLostOrAdded(before, TakeCensus(disk.root.path())));
  EXPECT_NE(ModifiedSeconds(disk.root.At("disk/A.GIF")), kOldStamp)
      << "a write-back that worked renews the stamp";
}

TEST(FaultFullDisk, AWriteBackThatWroteNothingKeepsTheStamp) {
  DiskWithAHole disk;
  if (!disk.skipReason.empty()) GTEST_SKIP() << disk.skipReason;

  const BinaryRun run = RunOn(disk.root.At("disk"), {"D:\\*.GIF", "/U"});

  ExpectCleanEnd(run);
  EXPECT_EQ(ErrorNumbers(run.output), std::vector<int>{61}) << run.output;
  EXPECT_EQ(ModifiedSeconds(disk.root.At("disk/HOLE.GIF")), kOldStamp);
}

}  // namespace
