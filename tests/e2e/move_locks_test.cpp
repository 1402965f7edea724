// A destination folder whose lock another program holds (as `flock DIR -c
// 'sleep 600'` does): a move waits for it a bounded time, Escape ends that
// wait at once, and a lock not had fails the move with 70 while the scan
// goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/file_watch.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/output_lines.h"
#include "tests/support/pty.h"

namespace {

const std::string kSvga = GifFile("GIF89a", 640, 600, 0xF7);
const std::string kVga = GifFile("GIF89a", 640, 480, 0x03);

// The lock of a directory, held by the test process for its life.
struct HeldLock {
  int fd = -1;
  explicit HeldLock(const std::string& directory) {
    fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~HeldLock() {
    if (fd >= 0) close(fd);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
};

constexpr const char* kLockHint = "error 70 (the destination folder's lock was not had) moving";

// Escape comes while the first move waits: the wait ends, the move fails
// with 70, the file's line follows and the scan ends there. The hint names
// the folder (with its host path) and the wait.
TEST(MoveLocks, EscapeEndsTheWaitForALockAndTheScan) {
  TempDir drive;
  drive.MakeDir("SVGA");
  drive.WriteFile("A.GIF", kSvga);
  drive.WriteFile("B.GIF", kSvga);
  const HeldLock lock(drive.At("SVGA"));
  ASSERT_GE(lock.fd, 0);
  const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF", "/S:D:\\SVGA\\"}, "y\x1byy", {{"PRUVO", "$M"}});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ErrorNumbers(run.output), std::vector<int>{70});
  EXPECT_EQ(ReportedNames(run.output), std::vector<std::string>{"A.GIF"});
  EXPECT_EQ(drive.List(), (std::vector<std::string>{"A.GIF", "B.GIF", "SVGA"}));
  EXPECT_TRUE(drive.List("SVGA").empty());
  EXPECT_NE(run.errors.find(std::string(kLockHint) + " D:\\A.GIF"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("the folder D:\\SVGA (" + drive.At("SVGA") + ") for the 2 seconds"),
            std::string::npos)
      << run.errors;
}

// No Escape: the lock not had within the wait fails that move with 70, and
// the scan goes on with the next file, which moves into its own folder; a
// later move into the locked folder (after a shorter wait) fails the same.
TEST(MoveLocks, ALockNotHadFailsTheMoveAndTheScanGoesOn) {
  TempDir drive;
  drive.MakeDir("SVGA");
  drive.MakeDir("VGA");
  drive.WriteFile("A.GIF", kSvga);
  drive.WriteFile("B.GIF", kVga);
  drive.WriteFile("C.GIF", kSvga);
  const HeldLock lock(drive.At("SVGA"));
  ASSERT_GE(lock.fd, 0);
  const BinaryRun run =
      RunOnDrive(drive, {"D:\\*.GIF", "/S:D:\\SVGA\\", "/V:D:\\VGA\\"}, "yyy", {{"PRUVO", "$M"}});
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(ErrorNumbers(run.output), (std::vector<int>{70, 70}));
  EXPECT_EQ(ReportedNames(run.output), (std::vector<std::string>{"A.GIF", "B.GIF", "C.GIF"}));
  EXPECT_EQ(drive.List("VGA"), std::vector<std::string>{"B.GIF"});
  EXPECT_TRUE(drive.List("SVGA").empty());
  EXPECT_NE(run.errors.find(kLockHint), std::string::npos) << run.errors;
}

// The same on a terminal, Escape typed once the scan has written the first
// file back (/U), so while its move waits for the lock.
TEST(MoveLocks, EscapeOnTheTerminalEndsTheWaitForALock) {
  TempDir drive;
  drive.MakeDir("SVGA");
  drive.WriteFile("A.GIF", kSvga);
  drive.WriteFile("B.GIF", kSvga);
  const HeldLock lock(drive.At("SVGA"));
  ASSERT_GE(lock.fd, 0);
  const int watch = StartFileWatch(drive.path(), IN_CLOSE_WRITE);
  if (watch < 0) GTEST_SKIP() << "no inotify watch can be had here";
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) GTEST_SKIP() << "no pseudo-terminal can be had here";
  if (child == 0) {
    setenv("PRUVO_DRIVES", ("D=" + drive.path()).c_str(), 1);
    setenv("PRUVO", "$M", 1);
    execl(PRUVO_BINARY, PRUVO_BINARY, "D:\\*.GIF", "/S:D:\\SVGA\\", "/U", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool written = false;
  while (!written && std::chrono::steady_clock::now() < deadline) {
    if (!ReadSome(master, output, 20)) break;
    for (const FileEvent& event : TakeFileEvents(watch)) written = written || event.name == "A.GIF";
  }
  close(watch);
  ASSERT_TRUE(written) << "the scan never wrote A.GIF back";
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  while (std::chrono::steady_clock::now() < deadline && ReadSome(master, output, 100)) {}
  // The slave is closed a moment before the child can be waited for, so the
  // wait is bounded rather than a single look; the lines below show whether
  // the end came from Escape (no B.GIF) or from the lock's own time.
  const ChildEnd end = WaitChild(child);
  close(master);
  ASSERT_TRUE(end.exited) << "the run did not end after Escape";
  EXPECT_NE(output.find("Error 70"), std::string::npos) << output;
  EXPECT_NE(output.find("A.GIF        SVGA"), std::string::npos) << output;
  EXPECT_EQ(output.find("B.GIF"), std::string::npos) << output;
  EXPECT_TRUE(drive.List("SVGA").empty());
}

}  // namespace
