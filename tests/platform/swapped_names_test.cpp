// A name swapped by another process between the search that found it and
// the open or the move: what is opened is looked at on the object itself
// first, so no FIFO is opened (its blocked writer stays blocked), and what
// is moved is looked at on the object at its new name, so a directory goes
// back where it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_services.h"
#include "platform/int21/dos_view.h"
#include "tests/support/dos_calls.h"
#include "tests/support/fuse_passthrough.h"
#include "tests/support/temp_dir.h"

namespace {

struct SwappedNames : ::testing::Test {
  void SetUp() override {
    dir.MakeDir("PICS");
    dir.MakeDir("SVGA");
    dir.MakeDir("ELSEWHERE");
    dir.WriteFile("ELSEWHERE/REAL.GIF", "GIF89a elsewhere");
    MapDrives("D=" + dir.path());
  }
  void TearDown() override { CloseAllFiles(); }
  TempDir dir;
};

// A process blocked opening `fifo` for writing, as a writer waits for its
// reader; `released` tells whether that open has returned.
struct BlockedWriter {
  pid_t pid = -1;
  int status = -1;
  explicit BlockedWriter(const std::string& fifo) {
    int done[2];
    if (pipe(done) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(done[0]);
      const int fd = open(fifo.c_str(), O_WRONLY);
      const char byte = fd >= 0 ? 'y' : 'n';
      if (write(done[1], &byte, 1) != 1) _exit(1);
      _exit(0);
    }
    close(done[1]);
    status = done[0];
  }
  bool Released(int waitMs) const {
    pollfd ready{status, POLLIN, 0};
    return poll(&ready, 1, waitMs) == 1;
  }
  ~BlockedWriter() {
    if (status >= 0) close(status);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

TEST_F(SwappedNames, ANameSwappedForALinkToAFifoIsNeverOpened) {
  struct Case {
    const char* name;
    bool foundAsLink;  // the search found a link to a file, not the file
  };
  for (const Case c :
       {Case{"a file swapped for a link", false}, Case{"a link swapped for another link", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(mkfifo(dir.At("ELSEWHERE/FIFO").c_str(), 0666), 0);
    if (c.foundAsLink) {
      ASSERT_EQ(symlink(dir.At("ELSEWHERE/REAL.GIF").c_str(), dir.At("PICS/A.GIF").c_str()), 0);
    } else {
      dir.WriteFile("PICS/A.GIF", "GIF89a");
    }
    TransferArea area;
    ASSERT_EQ(FindFirstIn(area, "D:\\PICS\\A.GIF"), 0);
    const BlockedWriter writer(dir.At("ELSEWHERE/FIFO"));
    ASSERT_FALSE(writer.Released(50)) << "the writer should wait for a reader";
    ASSERT_EQ(unlink(dir.At("PICS/A.GIF").c_str()), 0);
    ASSERT_EQ(symlink(dir.At("ELSEWHERE/FIFO").c_str(), dir.At("PICS/A.GIF").c_str()), 0);

    EXPECT_EQ(ErrorOf([] { OpenFile("D:\\PICS\\A.GIF", 1); }), kErrFileNotFound);
    EXPECT_FALSE(writer.Released(100)) << "the FIFO was opened";
    CloseFile(1);
    ASSERT_EQ(unlink(dir.At("PICS/A.GIF").c_str()), 0);
    ASSERT_EQ(unlink(dir.At("ELSEWHERE/FIFO").c_str()), 0);
  }
}

TEST_F(SwappedNames, ANameSwappedForADirectoryStaysWhereItWas) {
  dir.WriteFile("PICS/A.GIF", "GIF89a");
  TransferArea area;
  ASSERT_EQ(FindFirstIn(area, "D:\\PICS\\A.GIF"), 0);
  ASSERT_EQ(unlink(dir.At("PICS/A.GIF").c_str()), 0);
  dir.MakeDir("PICS/A.GIF");
  dir.WriteFile("PICS/A.GIF/INSIDE.TXT", "contents");

  // Refused as DOS refuses to move a directory with this call.
  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\PICS\\A.GIF", "D:\\SVGA\\A.GIF"); }), kErrFileAlreadyExists);
  EXPECT_EQ(dir.ReadFile("PICS/A.GIF/INSIDE.TXT"), "contents");
  EXPECT_EQ(dir.List("SVGA"), std::vector<std::string>{});
}

// The same swap where the file system refuses rename flags and the move is
// a hard link first (a FUSE pass-through): a directory has no hard links,
// and its refusal is the answer it gets on a file system with the flags,
// not that of a file system without hard links (5).
TEST(SwappedNamesWithoutRenameFlags, ANameSwappedForADirectoryGetsTheSameAnswer) {
  std::string why;
  if (!CanMountPassThrough(why)) GTEST_SKIP() << why;
  TempDir root;
  root.MakeDir("backing");
  root.MakeDir("mnt");
  root.MakeDir("backing/PICS");
  root.MakeDir("backing/SVGA");
  root.WriteFile("backing/PICS/A.GIF", "GIF89a");
  const ScopedPassThrough fuse(root.At("backing"), root.At("mnt"), PassThroughLinks::Kept);
  ASSERT_TRUE(fuse.mounted()) << fuse.error();
  MapDrives("D=" + root.At("mnt"));
  TransferArea area;
  ASSERT_EQ(FindFirstIn(area, "D:\\PICS\\A.GIF"), 0);
  // Through the mount, so that the kernel's view of the name is fresh.
  ASSERT_EQ(unlink(root.At("mnt/PICS/A.GIF").c_str()), 0);
  root.MakeDir("mnt/PICS/A.GIF");
  root.WriteFile("mnt/PICS/A.GIF/INSIDE.TXT", "contents");

  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\PICS\\A.GIF", "D:\\SVGA\\A.GIF"); }), kErrFileAlreadyExists);
  EXPECT_EQ(root.ReadFile("backing/PICS/A.GIF/INSIDE.TXT"), "contents");
  EXPECT_EQ(root.List("backing/SVGA"), std::vector<std::string>{});
  // The view's directories are let go, so that the mount can go at once.
  CloseAllFiles();
  ResetDosView();
}

}  // namespace
