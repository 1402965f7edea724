// A pass that does not write opens nothing for writing on the host: backup
// and sync tools that watch the folder see the files read, not written.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tests/support/e2e.h"
#include "tests/support/fault_pictures.h"
#include "tests/support/file_watch.h"
#include "tests/support/output_lines.h"

namespace {

// What an inotify watch of one directory saw, by event kind.
struct Seen {
  // Linux reports this close for a descriptor that was open for writing even if nothing was
  // written, so it shows the open itself.
  int closedAfterWriting = 0;
  int closedAfterReading = 0;
  int modified = 0;
};

Seen Drain(int watchFd) {
  Seen seen;
  for (const FileEvent& event : TakeFileEvents(watchFd)) {
    if ((event.mask & IN_CLOSE_WRITE) != 0) ++seen.closedAfterWriting;
    if ((event.mask & IN_CLOSE_NOWRITE) != 0) ++seen.closedAfterReading;
    if ((event.mask & IN_MODIFY) != 0) ++seen.modified;
  }
  return seen;
}

TEST(ReadOnlyScan, APassThatDoesNotWriteOpensNoFileForWriting) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    mode_t mode;
    bool writes;  // whether the pass writes the files back
  };
  // All four destinations are the one SVGA folder, so a picture of any mode moves and one extra
  // watch covers them.
  const Case cases[] = {
      {"a plain scan", {"D:\\*.GIF"}, 0644, false},
      {"a plain scan that moves",
       {"D:\\*.GIF", "/S:D:\\SVGA\\", "/V:D:\\SVGA\\", "/E:D:\\SVGA\\", "/M:D:\\SVGA\\"},
       0644,
       false},
      {"/U on read-only files", {"D:\\*.GIF", "/U"}, 0444, false},
      {"/U on writable files", {"D:\\*.GIF", "/U"}, 0644, true},
  };
  constexpr int kPictures = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir drive;
    drive.MakeDir("SVGA");
    for (int serial = 0; serial < kPictures; ++serial) {
      const std::string name = "P" + std::to_string(serial) + ".GIF";
      drive.WriteFile(name, PictureBytes(MixedMode(static_cast<std::uint32_t>(serial)),
                                         static_cast<std::uint32_t>(serial)));
      ASSERT_EQ(chmod(drive.At(name).c_str(), c.mode), 0);
    }
    // The watch starts after the pictures are written and given their mode, or the test's own
    // writes would be counted.
    const int watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watchFd, 0);
    // An inotify watch does not reach into subfolders, so the destination needs its own.
    for (const std::string& directory : {drive.path(), drive.At("SVGA")}) {
      ASSERT_GE(inotify_add_watch(watchFd, directory.c_str(), IN_CLOSE | IN_MODIFY), 0);
    }
    const BinaryRun run = RunOnDrive(drive, c.arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReportedNames(run.output).size(), static_cast<std::size_t>(kPictures)) << run.output;
    const Seen seen = Drain(watchFd);
    close(watchFd);
    if (c.writes) {
      // Exactly one close after writing for each picture, 20 in all.
      EXPECT_EQ(seen.closedAfterWriting, kPictures);
    } else {
      EXPECT_EQ(seen.closedAfterWriting, 0);
      EXPECT_EQ(seen.modified, 0);
      // Shows that the watch works, without which the zeros above would mean nothing. It is a
      // lower bound because a file may be opened for reading more than once and closing a listed
      // folder counts too.
      EXPECT_GE(seen.closedAfterReading, kPictures);
    }
  }
}

}  // namespace
