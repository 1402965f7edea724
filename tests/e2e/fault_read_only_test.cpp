// A read-only file system: the pictures on it are still probed and
// reported; the write-back and the moves fail one line each; nothing on it
// changes, its stamps included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "tests/support/e2e.h"
#include "tests/support/fault_pictures.h"
#include "tests/support/fault_runs.h"
#include "tests/support/file_census.h"
#include "tests/support/output_lines.h"

namespace {

constexpr std::size_t kDiskBytes = 256 * 1024;
constexpr int kTimeLimitSeconds = 30;
constexpr std::time_t kOldStamp = 946684800;  // 1 January 2000

struct Picture {
  const char* name;
  PictureMode mode;
  const char* modeName;
};

const Picture kPictures[] = {
    {"A.GIF", PictureMode::Ega, "EGA"},
    {"B.GIF", PictureMode::Vga, "VGA"},
    {"C.GIF", PictureMode::Mcga, "MCGA"},
    {"D.GIF", PictureMode::Svga, "SVGA"},
};

// A tmpfs under root/disk holding the four pictures (stamped in 2000) and
// the four destinations, then made read-only.
struct ReadOnlyDisk {
  TempDir root;
  std::unique_ptr<ScopedTmpfs> disk;
  std::string skipReason;

  ReadOnlyDisk() {
    root.MakeDir("disk");
    disk = std::make_unique<ScopedTmpfs>(root.At("disk"), kDiskBytes);
    if (!disk->mounted()) {
      skipReason = "cannot mount a small tmpfs here: " + disk->error();
      return;
    }
    for (const std::string& directory : EveryModeDirectory("disk/")) root.MakeDir(directory);
    std::uint32_t serial = 0;
    for (const Picture& picture : kPictures) {
      const std::string path = std::string("disk/") + picture.name;
      root.WriteFile(path, PictureBytes(picture.mode, serial++));
      const timespec old[2] = {{kOldStamp, 0}, {kOldStamp, 0}};
      utimensat(AT_FDCWD, root.At(path).c_str(), old, 0);
    }
    if (!disk->MakeReadOnly()) skipReason = "cannot remount the tmpfs read-only: " + disk->error();
  }
};

void ExpectStampsKept(const ReadOnlyDisk& disk) {
  for (const Picture& picture : kPictures) {
    struct stat info {};
    ASSERT_EQ(stat(disk.root.At(std::string("disk/") + picture.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, kOldStamp) << picture.name;
  }
}

// Every picture's report line, each after one dated error line with
// `number` when `number` is not 0.
std::vector<std::string> ExpectedLines(int number) {
  std::vector<std::string> lines;
  for (const Picture& picture : kPictures) {
    if (number != 0) lines.push_back("error " + std::to_string(number));
    std::string line = picture.name;
    line.resize(13, ' ');
    lines.push_back(line + picture.modeName);
  }
  return lines;
}

// Each case: the command line, and the number of the error line before
// every report line (0: none).
struct ReadOnlyCase {
  const char* title;
  std::vector<std::string> arguments;
  int error;
};

TEST(FaultReadOnly, PicturesAreReportedAndWriteBacksAndMovesFailLeavingEveryFileAsItWas) {
  ReadOnlyDisk disk;
  if (!disk.skipReason.empty()) GTEST_SKIP() << disk.skipReason;
  std::vector<std::string> moves = {"D:\\*.GIF"};
  for (const std::string& option : EveryModeOption("D:\\")) moves.push_back(option);
  const ReadOnlyCase cases[] = {
      {"the pictures are still reported", {"D:\\*.GIF"}, 0},
      // The write, not the open, is refused: 70, the write-protected disk.
      {"the write-back fails as on a write-protected disk", {"D:\\*.GIF", "/U"}, 70},
      {"every move fails", moves, 70},
  };
  const Census before = TakeCensus(disk.root.path());
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.title);
    const BinaryRun run = RunOnDrive(disk.root.At("disk"), c.arguments, std::string(100, 'n'),
                                     {{"PRUVO", "$M"}}, kTimeLimitSeconds);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ShownLines(run.output), ExpectedLines(c.error)) << run.output;
    EXPECT_TRUE(NothingLostOrAdded(before, TakeCensus(disk.root.path())));
    ExpectStampsKept(disk);
  }
}

}  // namespace
