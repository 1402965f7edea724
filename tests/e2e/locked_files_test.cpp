// /U against other programs that lock the files they update: a file that
// another program holds locked is not written (70), and no update that
// another program makes between the read and the write-back is undone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/e2e.h"
#include "tests/support/fault_pictures.h"
#include "tests/support/file_times.h"
#include "tests/support/output_lines.h"

namespace {

// Runs the program with /U over pictures that a forked process locks. One test keeps the lock for
// a whole run and then compares bytes and stamps; its child reports over a pipe that it has the
// lock before the run starts. The other lets a writer count up the width field under the lock
// while runs repeat over many names of the same file, so that a write-back of stale bytes would
// show as lost counts.
const std::int64_t kLongAgo = LocalSeconds(1995, 6, 1, 12, 0, 0);

enum class LockKind { Posix, OpenFileDescription, Flock };

// The empty braces leave l_start and l_len zero, which locks from the first byte to the end
// however far the file grows, and l_pid zero, which the open file description commands demand.
// Without `wait` a lock held elsewhere gives false at once.
bool LockWhole(int fd, LockKind kind, bool wait) {
  if (kind == LockKind::Flock) return flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const int command =
      kind == LockKind::Posix ? (wait ? F_SETLKW : F_SETLK) : (wait ? F_OFD_SETLKW : F_OFD_SETLK);
  return fcntl(fd, command, &lock) == 0;
}

void UnlockWhole(int fd, LockKind kind) {
  if (kind == LockKind::Flock) {
    flock(fd, LOCK_UN);
    return;
  }
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  fcntl(fd, kind == LockKind::Posix ? F_SETLK : F_OFD_SETLK, &lock);
}

// Another process that holds an exclusive lock of `path` until it is told
// to let go.
struct LockHolder {
  pid_t pid = -1;
  int release = -1;
  LockHolder(const std::string& path, LockKind kind) {
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(ready[0]);
      // The child gives up its copy of the write end; with it open, the read below would never see
      // the end of input when the parent closes its own.
      close(go[1]);
      const int fd = open(path.c_str(), O_RDWR);
      const char answer = fd >= 0 && LockWhole(fd, kind, false) ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char byte;
      if (read(go[0], &byte, 1) < 0) _exit(1);
      _exit(0);
    }
    close(ready[1]);
    close(go[0]);
    release = go[1];
    char answer = 'n';
    if (read(ready[0], &answer, 1) != 1 || answer != 'y') pid = -1;
    close(ready[0]);
  }
  ~LockHolder() {
    // Closing the pipe must come first: it ends the child's read and so the child, and the lock
    // goes with it. Waiting first would hang.
    if (release >= 0) close(release);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

TEST(LockedFiles, AFileAnotherProgramHoldsLockedIsNotWritten) {
  struct Case {
    const char* name;
    LockKind kind;
  };
  for (const Case c :
       {Case{"fcntl lock", LockKind::Posix},
        Case{"open file description lock", LockKind::OpenFileDescription}, Case{"flock", LockKind::Flock}}) {
    SCOPED_TRACE(c.name);
    TempDir drive;
    const std::string bytes = PictureBytes(PictureMode::Svga, 3);
    drive.WriteFile("LOCKED.GIF", bytes);
    drive.WriteFile("FREE.GIF", bytes);
    SetModified(drive.At("LOCKED.GIF"), kLongAgo);
    SetModified(drive.At("FREE.GIF"), kLongAgo);
    const LockHolder holder(drive.At("LOCKED.GIF"), c.kind);
    ASSERT_GT(holder.pid, 0) << "the lock could not be taken";
    const BinaryRun run = RunOnDrive(drive, {"D:\\*.GIF", "/U"}, "nn", {{"PRUVO", "$M"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ErrorNumbers(run.output), std::vector<int>{70}) << run.output;
    EXPECT_EQ(ReportedNames(run.output), (std::vector<std::string>{"FREE.GIF", "LOCKED.GIF"}));
    EXPECT_EQ(drive.ReadFile("LOCKED.GIF"), bytes);
    EXPECT_EQ(ModifiedSeconds(drive.At("LOCKED.GIF")), kLongAgo);
    // The unlocked file is the control: its changed stamp shows that this run does write back.
    EXPECT_NE(ModifiedSeconds(drive.At("FREE.GIF")), kLongAgo);
  }
}

// Many names for one file, so that one run reads and writes it back many
// times, while another process counts up its width field under a lock.
constexpr int kNames = 400;
// Stays below 65536, so the 16-bit width field never wraps and its end value is the count of
// updates.
constexpr int kUpdates = 20000;

// Low byte first: 0x20 and 0x4E give 0x4E20, which is 20000. The casts keep a byte of 0x80 or more
// from turning negative where char is signed.
std::uint16_t WidthOf(const std::string& bytes) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[6]) |
                                    (static_cast<unsigned char>(bytes[7]) << 8));
}

TEST(LockedFiles, AnUpdateMadeUnderALockBetweenTheReadAndTheWriteBackIsKept) {
  for (const LockKind kind : {LockKind::Posix, LockKind::Flock}) {
    SCOPED_TRACE(kind == LockKind::Posix ? "fcntl lock" : "flock");
    TempDir drive;
    std::string bytes = PictureBytes(PictureMode::Svga, 1);
    bytes[6] = 0;
    bytes[7] = 0;
    drive.WriteFile("P0000.GIF", bytes);
    for (int serial = 1; serial < kNames; ++serial) {
      char name[32];
      std::snprintf(name, sizeof name, "P%04d.GIF", serial);
      // Hard links share one inode, so all names meet the same bytes and the same lock.
      ASSERT_EQ(link(drive.At("P0000.GIF").c_str(), drive.At(name).c_str()), 0);
    }
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      const int fd = open(drive.At("P0000.GIF").c_str(), O_RDWR);
      if (fd < 0) _exit(1);
      for (int update = 0; update < kUpdates; ++update) {
        if (!LockWhole(fd, kind, true)) _exit(1);
        unsigned char width[2];
        // The width is read only after the lock is had; an older value would make the writer
        // itself lose a count.
        if (pread(fd, width, 2, 6) != 2) _exit(1);
        const int next = (width[0] | (width[1] << 8)) + 1;
        width[0] = static_cast<unsigned char>(next & 0xFF);
        width[1] = static_cast<unsigned char>(next >> 8);
        if (pwrite(fd, width, 2, 6) != 2) _exit(1);
        UnlockWhole(fd, kind);
      }
      _exit(0);
    }
    int runs = 0;
    int status = 0;
    // Zero means the writer had not ended yet, so each run starts beside it; the last call fills
    // status.
    while (waitpid(writer, &status, WNOHANG) == 0) {
      const BinaryRun run =
          RunOnDrive(drive, {"D:\\*.GIF", "/U"}, std::string(kNames, 'n'), {{"PRUVO", "$M"}});
      ASSERT_EQ(run.exitCode, 0);
      for (const int number : ErrorNumbers(run.output)) ASSERT_EQ(number, 70) << run.output;
      ++runs;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // With no run the count would come out right without testing anything.
    EXPECT_GT(runs, 0);
    EXPECT_EQ(WidthOf(drive.ReadFile("P0000.GIF")), kUpdates) << "over " << runs << " runs";
  }
}

}  // namespace
