// The scan's file operations on real files: open with its fall-backs, read
// and write at a position, close with the stamp, and the numbers raised.
#include "platform/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dosfs/dos_files.h"
#include "platform/fault_seam_testing.h"
#include "platform/host/host_fs.h"
#include "tests/support/descriptors.h"
#include "tests/support/dos_calls.h"
#include "tests/support/file_times.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr time_t kLongAgo = 946684800;  // 1 January 2000

void SetOld(const std::string& path) {
  const timespec times[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct FileServices : ::testing::Test {
  void SetUp() override { MapDrives("D=" + dir.path()); }
  void TearDown() override {
    ClearFaults();
    CloseAllFiles();
    DosDeclareFileUse(FileUse::ReadOnly);
  }
  TempDir dir;
};

TEST_F(FileServices, ReadAndWriteAtAPositionThenCloseWithTheStamp) {
  dir.WriteFile("A.GIF", "HELLO WORLD!");
  dir.WriteFile("B.GIF", "untouched");
  SetOld(dir.At("A.GIF"));
  SetOld(dir.At("B.GIF"));
  EXPECT_EQ(FreeFileNumber(), 1);
  OpenFile("D:\\A.GIF", 1);
  EXPECT_EQ(FreeFileNumber(), 2);
  OpenFile("D:\\B.GIF", 2);
  char buffer[32] = {};
  EXPECT_EQ(ReadAt(1, 1, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "HELLO");
  EXPECT_EQ(ReadAt(1, 7, buffer, 32), 6) << "reading past the end is no error";
  EXPECT_EQ(std::string(buffer, 6), "WORLD!");
  EXPECT_EQ(ReadAt(1, 100, buffer, 11), 0);
  WriteAt(1, 1, "J", 1);
  EXPECT_EQ(ReadAt(2, 1, buffer, 32), 9);
  const time_t before = time(nullptr);
  CloseFile(1);
  CloseFile(2);
  EXPECT_EQ(FreeFileNumber(), 1);
  EXPECT_EQ(dir.ReadFile("A.GIF"), "JELLO WORLD!");
  EXPECT_GE(ModifiedSeconds(dir.At("A.GIF")), before - 1) << "written: stamped now";
  EXPECT_EQ(ModifiedSeconds(dir.At("B.GIF")), kLongAgo) << "only read: stamp kept";
}

TEST_F(FileServices, AWriteOfNothingStampsTheFileToo) {
  dir.WriteFile("EMPTY.GIF", "");
  SetOld(dir.At("EMPTY.GIF"));
  OpenFile("D:\\EMPTY.GIF", 1);
  char buffer[11];
  EXPECT_EQ(ReadAt(1, 1, buffer, 11), 0);
  WriteAt(1, 1, buffer, 0);
  const time_t before = time(nullptr);
  CloseFile(1);
  EXPECT_EQ(dir.ReadFile("EMPTY.GIF"), "");
  EXPECT_GE(ModifiedSeconds(dir.At("EMPTY.GIF")), before - 1);
}

// A write that went in only in part is a failed write: the file keeps its
// stamp, as it does when the write took nothing.
TEST_F(FileServices, AWriteThatWentInOnlyInPartLeavesTheStampAsItWas) {
  for (const std::int32_t count : {4, 1}) {
    SCOPED_TRACE(count);
    dir.WriteFile("A.GIF", "wxyz");
    SetOld(dir.At("A.GIF"));
    OpenFile("D:\\A.GIF", 1);
    PlantFault(FaultPoint::Write, ENOSPC);  // a short write: half of the bytes
    EXPECT_EQ(ErrorOf([&] { WriteAt(1, 1, "wxyz", count); }), kErrDiskFull);
    CloseFile(1);
    EXPECT_EQ(ModifiedSeconds(dir.At("A.GIF")), kLongAgo);
    EXPECT_EQ(dir.ReadFile("A.GIF"), "wxyz");
  }
}

TEST_F(FileServices, AFileWithoutWritePermissionIsReadOnlyForEveryone) {
  dir.WriteFile("RO.GIF", "GIF89a read only");
  ASSERT_EQ(chmod(dir.At("RO.GIF").c_str(), 0444), 0);
  SetOld(dir.At("RO.GIF"));
  OpenFile("D:\\RO.GIF", 1);  // for reading only, after the two refusals
  char buffer[6];
  EXPECT_EQ(ReadAt(1, 1, buffer, 6), 6);
  EXPECT_EQ(std::string(buffer, 6), "GIF89a");
  EXPECT_EQ(ErrorOf([&] { WriteAt(1, 1, buffer, 6); }), kErrPathFileAccess) << "even as root";
  CloseFile(1);
  EXPECT_EQ(dir.ReadFile("RO.GIF"), "GIF89a read only");
  EXPECT_EQ(ModifiedSeconds(dir.At("RO.GIF")), kLongAgo);

  // No permission at all: root may still read it; anyone else is refused
  // every access.
  dir.WriteFile("NONE.GIF", "secret");
  ASSERT_EQ(chmod(dir.At("NONE.GIF").c_str(), 0), 0);
  if (geteuid() == 0) {
    EXPECT_EQ(ReadThroughDos("D:\\NONE.GIF"), "secret");
  } else {
    EXPECT_EQ(ErrorOf([] { OpenFile("D:\\NONE.GIF", 1); }), kErrPathFileAccess);
  }
}

// A scan opens each file it finds, trusting what the search saw of it a
// moment before: the files opened must behave exactly as files opened
// alone, and nothing may stay open once the search has ended.
TEST_F(FileServices, FilesOpenedAsTheyAreFoundBehaveAsFilesOpenedAlone) {
  dir.WriteFile("outside.gif", "GIF87a through a link");
  for (const char* name : {"A.GIF", "B.GIF", "D.GIF", "F.GIF", "G.GIF"})
    dir.WriteFile(name, std::string("GIF89a ") + name);
  dir.WriteFile("C.GIF", "GIF89a read only");
  ASSERT_EQ(chmod(dir.At("C.GIF").c_str(), 0444), 0);
  ASSERT_EQ(symlink("outside.gif", dir.At("E.GIF").c_str()), 0);
  SetOld(dir.At("C.GIF"));
  TransferArea area;
  // The directory is open from here on; the search has ended, and its
  // look-ahead with it, before the count.
  ASSERT_EQ(FindFirstIn(area, "D:\\A.GIF"), 0);
  ASSERT_NE(FindNextIn(area), 0);
  const int before = OpenDescriptors();
  ASSERT_GE(before, 0) << "no /proc/self/fd here";
  std::vector<std::string> opened;
  for (std::int16_t ax = FindFirstIn(area, "D:\\?.GIF"); ax == 0; ax = FindNextIn(area)) {
    const std::string name = RecordName(area);
    if (name == "F.GIF") continue;  // found, never opened
    OpenFile("D:\\" + name, 1);
    char buffer[32] = {};
    const std::int32_t count = ReadAt(1, 1, buffer, sizeof buffer);
    opened.push_back(name + "=" + std::string(buffer, static_cast<std::size_t>(count)));
    const std::int16_t writeError = ErrorOf([&] { WriteAt(1, 1, "GIF", 3); });
    // A read-only file refuses the write, and so does a link: nothing is
    // ever written through one.
    EXPECT_EQ(writeError, name == "C.GIF" || name == "E.GIF" ? kErrPathFileAccess : 0)
        << name << ", even as root";
    CloseFile(1);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"A.GIF=GIF89a A.GIF", "B.GIF=GIF89a B.GIF",
                                              "C.GIF=GIF89a read only", "D.GIF=GIF89a D.GIF",
                                              "E.GIF=GIF87a through a link", "G.GIF=GIF89a G.GIF"}));
  EXPECT_EQ(ModifiedSeconds(dir.At("C.GIF")), kLongAgo);
  EXPECT_EQ(dir.ReadFile("outside.gif"), "GIF87a through a link");
  EXPECT_EQ(OpenDescriptors(), before);
}

// A closed file holds no descriptor on the host, written or not: another
// program sees at most the one file that is open.
TEST_F(FileServices, AClosedFileHoldsNoDescriptor) {
  dir.WriteFile("A.GIF", "a");
  ReadThroughDos("D:\\A.GIF");  // the directory is open from here on
  const int before = OpenDescriptors();
  ASSERT_GE(before, 0) << "no /proc/self/fd here";
  TransferArea area;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    // Found, and the search ended (its look-ahead with it), then opened.
    ASSERT_EQ(FindFirstIn(area, "D:\\?.GIF"), 0);
    ASSERT_NE(FindNextIn(area), 0);
    OpenFile("D:\\A.GIF", 1);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    if (i % 2 == 1) WriteAt(1, 1, "a", 1);
    CloseFile(1);
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

// What takes a found file's place between the search and the open is
// never written, and nothing of it makes the scan wait.
TEST_F(FileServices, WhatTookAFoundFilesPlaceIsNeverWritten) {
  enum class Swap { LostItsWriteBits, Fifo, Directory };
  for (const Swap swap : {Swap::LostItsWriteBits, Swap::Fifo, Swap::Directory}) {
    SCOPED_TRACE(static_cast<int>(swap));
    dir.WriteFile("A.GIF", "GIF89a");
    SetOld(dir.At("A.GIF"));
    TransferArea area;
    ASSERT_EQ(FindFirstIn(area, "D:\\A.GIF"), 0);
    switch (swap) {
      case Swap::LostItsWriteBits: ASSERT_EQ(chmod(dir.At("A.GIF").c_str(), 0444), 0); break;
      case Swap::Fifo:
        ASSERT_EQ(unlink(dir.At("A.GIF").c_str()), 0);
        ASSERT_EQ(mkfifo(dir.At("A.GIF").c_str(), 0666), 0);
        break;
      case Swap::Directory:
        ASSERT_EQ(unlink(dir.At("A.GIF").c_str()), 0);
        ASSERT_EQ(mkdir(dir.At("A.GIF").c_str(), 0755), 0);
        break;
    }
    const std::int16_t openError = ErrorOf([] { OpenFile("D:\\A.GIF", 1); });
    char buffer[11];
    const std::int16_t readError = ErrorOf([&] { ReadAt(1, 1, buffer, 11); });
    const std::int16_t writeError = ErrorOf([&] { WriteAt(1, 1, "GIF87a", 6); });
    ErrorOf([] { CloseFile(1); });
    switch (swap) {
      case Swap::LostItsWriteBits:
        EXPECT_EQ(openError, 0);
        EXPECT_EQ(readError, 0);
        EXPECT_EQ(writeError, kErrPathFileAccess) << "read-only as DOS sees it, even for root";
        EXPECT_EQ(dir.ReadFile("A.GIF"), "GIF89a");
        EXPECT_EQ(ModifiedSeconds(dir.At("A.GIF")), kLongAgo);
        ASSERT_EQ(unlink(dir.At("A.GIF").c_str()), 0);
        break;
      case Swap::Fifo:
        EXPECT_NE(readError, 0);
        EXPECT_NE(writeError, 0);
        ASSERT_EQ(unlink(dir.At("A.GIF").c_str()), 0);
        break;
      case Swap::Directory:
        // The open is for reading, which a directory allows on the host: the
        // read then refuses it, and the write finds it no regular file.
        EXPECT_EQ(openError, 0);
        EXPECT_EQ(readError, kErrPathFileAccess);
        EXPECT_EQ(writeError, kErrPathFileAccess);
        ASSERT_EQ(rmdir(dir.At("A.GIF").c_str()), 0);
        break;
    }
  }
}

// With the write-back declared, a file the search found is opened for
// writing at once and locked before it is read: what took its place must be
// refused at the open, before the lock and the read, and left unused.
TEST_F(FileServices, WithTheWriteBackWhatTookAFoundFilesPlaceIsRefusedAtTheOpen) {
  DosDeclareFileUse(FileUse::ReadAndWriteBack);
  std::string noDevice;
  enum class Swap { Fifo, Device };
  for (const Swap swap : {Swap::Fifo, Swap::Device}) {
    SCOPED_TRACE(swap == Swap::Fifo ? "a FIFO" : "a device");
    dir.WriteFile("A.GIF", "GIF89a");
    TransferArea area;
    ASSERT_EQ(FindFirstIn(area, "D:\\A.GIF"), 0);
    ASSERT_EQ(unlink(dir.At("A.GIF").c_str()), 0);
    if (swap == Swap::Fifo) {
      ASSERT_EQ(mkfifo(dir.At("A.GIF").c_str(), 0666), 0);
    } else if (mknod(dir.At("A.GIF").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {  // as /dev/zero
      noDevice = "no device node can be made here (root only)";
      continue;
    } else if (const int probe = open(dir.At("A.GIF").c_str(), O_RDWR); probe < 0) {
      noDevice = "the mount refuses to open device nodes";
      ASSERT_EQ(unlink(dir.At("A.GIF").c_str()), 0);
      continue;
    } else {
      close(probe);
    }
    EXPECT_EQ(ErrorOf([] { OpenFile("D:\\A.GIF", 1); }), kErrFileNotFound);
    char buffer[11];
    EXPECT_EQ(ErrorOf([&] { ReadAt(1, 1, buffer, 11); }), kErrBadFileNumber) << "nothing is open to read";
    ErrorOf([] { CloseFile(1); });
    ASSERT_EQ(unlink(dir.At("A.GIF").c_str()), 0);
  }
  if (!noDevice.empty()) GTEST_SKIP() << "the FIFO case held; the device case: " << noDevice;
}

TEST_F(FileServices, WhatTheOpenRaises) {
  dir.WriteFile("A.GIF", "a");
  dir.WriteFile(".hidden.gif", "h");
  dir.MakeDir("SUB");
  ASSERT_EQ(mkfifo(dir.At("FIFO.GIF").c_str(), 0666), 0);
  ASSERT_EQ(symlink("GONE.GIF", dir.At("DANGLING.GIF").c_str()), 0);
  ASSERT_EQ(symlink("A.GIF", dir.At("LINK.GIF").c_str()), 0);
  struct Case {
    std::string path;
    std::int16_t number;
  };
  const std::vector<Case> cases = {
      {"D:\\A.GIF", 0},
      {"D:\\LINK.GIF", 0},
      {"", kErrBadFileNumber},
      {"D:\\NONE.GIF", kErrFileNotFound},
      {"D:\\NODIR\\A.GIF", kErrPathNotFound},
      {"D:\\A.GIF\\X.GIF", kErrPathNotFound},
      {"D:\\S*\\A.GIF", kErrPathNotFound},  // a wildcard names no directory
      {"D:\\S?B\\A.GIF", kErrPathNotFound},
      {"D:\\SUB\\", kErrFileNotFound},
      {"D:\\SUB", kErrPathFileAccess},  // a directory: access denied, as DOS answers
      {"D:\\", kErrPathFileAccess},
      {"D:\\HIDDEN~1.GIF", kErrFileNotFound},
      {"D:\\FIFO.GIF", kErrFileNotFound},  // never opened, so it cannot block
      {"D:\\DANGLING.GIF", kErrFileNotFound},
      {"D:\\A+B.GIF", kErrBadFileName},
      {"D:\\*.GIF", kErrBadFileName},
      {"D:\\.hidden.gif", kErrBadFileName},
      {"D:\\A/B.GIF", kErrBadFileName},
      {"D:\\..\\A.GIF", kErrBadFileName},
      {"D:\\" + std::string(130, 'A'), kErrBadFileName},
      {"Q:\\A.GIF", kErrDeviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ErrorOf([&] { OpenFile(c.path, 1); }), c.number);
    CloseFile(1);
  }
}

TEST_F(FileServices, TheLengthLimitHoldsForEveryNameInADirectoryAlreadyReached) {
  const std::string directory(100, 'd');
  dir.MakeDir(directory);
  dir.WriteFile(directory + "/A.GIF", "a");
  dir.WriteFile(directory + "/" + std::string(25, 'n') + ".GIF", "long");
  const std::string prefix = "D:\\" + directory + "\\";
  EXPECT_EQ(ReadThroughDos(prefix + "A.GIF"), "a");  // 109 characters
  EXPECT_EQ(ErrorOf([&] { ReadThroughDos(prefix + std::string(25, 'n') + ".GIF"); }), kErrBadFileName)
      << "133 characters";
  EXPECT_EQ(ErrorOf([&] { ReadThroughDos(prefix + "NONE.GIF"); }), kErrFileNotFound);
}

TEST_F(FileServices, FileNumbers) {
  dir.WriteFile("A.GIF", "a");
  EXPECT_EQ(ErrorOf([] { OpenFile("D:\\A.GIF", 0); }), kErrBadFileNumber);
  EXPECT_EQ(ErrorOf([] { OpenFile("D:\\A.GIF", 256); }), kErrBadFileNumber);
  OpenFile("D:\\A.GIF", 3);
  EXPECT_EQ(FreeFileNumber(), 1) << "the lowest free";
  EXPECT_EQ(ErrorOf([] { OpenFile("D:\\A.GIF", 3); }), kErrFileAlreadyOpen);
  char byte;
  EXPECT_EQ(ErrorOf([&] { ReadAt(2, 1, &byte, 1); }), kErrBadFileNumber);
  EXPECT_EQ(ErrorOf([&] { WriteAt(2, 1, &byte, 1); }), kErrBadFileNumber);
  EXPECT_EQ(ErrorOf([] { CloseFile(2); }), 0) << "closing a number not open is no error";
  EXPECT_EQ(ErrorOf([&] { ReadAt(3, 0, &byte, 1); }), kErrIllegalFunctionCall);
  CloseFile(3);
}

TEST_F(FileServices, PlantedFaultsBecomeTheirNumbers) {
  dir.WriteFile("A.GIF", "wxyz");
  struct Case {
    const char* what;
    FaultPoint point;
    int hostErrno;
    std::int16_t number;
  };
  // Every open of the file fails (DOS's fallbacks included); a read, a
  // write or a close fails once.
  const std::vector<Case> cases = {
      {"open, access denied", FaultPoint::Open, EACCES, kErrPathFileAccess},
      {"open, write-protected", FaultPoint::Open, EROFS, kErrPermissionDenied},
      {"open, shared with a running program", FaultPoint::Open, ETXTBSY, kErrPermissionDenied},
      {"open, not ready", FaultPoint::Open, ENXIO, kErrDiskNotReady},
      {"open, unknown media", FaultPoint::Open, EMEDIUMTYPE, kErrDiskMedia},
      {"open, general failure", FaultPoint::Open, EIO, kErrDeviceIo},
      {"read, lock violation", FaultPoint::Read, EBUSY, kErrPermissionDenied},
      {"read, access denied", FaultPoint::Read, EACCES, kErrPathFileAccess},
      {"read, general failure", FaultPoint::Read, EIO, kErrDeviceIo},
      {"write, general failure", FaultPoint::Write, EIO, kErrDeviceIo},
      {"write, write-protected", FaultPoint::Write, EROFS, kErrPermissionDenied},
      {"write, short", FaultPoint::Write, ENOSPC, kErrDiskFull},
      {"close, access denied", FaultPoint::Close, EACCES, kErrPathFileAccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearFaults();
    CloseAllFiles();
    char buffer[4] = {'A', 'B', 'C', 'D'};
    PlantFault(c.point, c.hostErrno, 0, c.point == FaultPoint::Open ? -1 : 1);
    const std::int16_t number = ErrorOf([&] {
      OpenFile("D:\\A.GIF", 1);
      if (c.point == FaultPoint::Read) ReadAt(1, 1, buffer, 4);
      if (c.point == FaultPoint::Write) WriteAt(1, 1, buffer, 4);
      CloseFile(1);
    });
    EXPECT_EQ(number, c.number);
  }
  ClearFaults();
  CloseAllFiles();
  EXPECT_EQ(dir.ReadFile("A.GIF"), "AByz") << "the short write took half";
}

// A close that fails (on NFS or FUSE it reports quota and I/O errors) has
// let go of the descriptor on the host all the same: its number is free
// again, or a run with many such closes would soon open nothing at all.
TEST_F(FileServices, AFailedCloseFreesItsNumber) {
  dir.WriteFile("A.GIF", "abc");
  dir.MakeDir("SVGA");
  OpenFile("D:\\A.GIF", 1);
  PlantFault(FaultPoint::Close, EACCES);
  EXPECT_EQ(ErrorOf([] { CloseFile(1); }), kErrPathFileAccess);
  EXPECT_EQ(FreeFileNumber(), 1);
  char buffer[3];
  EXPECT_EQ(ErrorOf([&] { ReadAt(1, 1, buffer, 3); }), kErrBadFileNumber) << "no longer open";
  EXPECT_EQ(ErrorOf([] { RenameFile("D:\\A.GIF", "D:\\SVGA\\A.GIF"); }), 0) << "not held open";
  EXPECT_EQ(dir.ReadFile("SVGA/A.GIF"), "abc");

  CloseAllFiles();
  const int before = OpenDescriptors();
  ASSERT_GE(before, 0) << "no /proc/self/fd here";
  int most = 0;
  PlantFault(FaultPoint::Close, EIO, 0, /*times=*/-1);
  for (int i = 0; i < 2 * kLastFileNumber; ++i) {
    SCOPED_TRACE(i);
    const std::int16_t number = FreeFileNumber();
    ASSERT_EQ(number, 1);
    OpenFile("D:\\SVGA\\A.GIF", number);
    EXPECT_EQ(ErrorOf([&] { CloseFile(number); }), kErrDeviceIo);
    most = std::max(most, OpenDescriptors() - before);
  }
  EXPECT_EQ(most, 0) << "a failed close still lets go of its descriptor";
}

// The file a search has just delivered is opened by its DOS name without a
// second look-up; a path that only ends as that name, or names it in
// another directory, still opens its own file.
TEST_F(FileServices, APathEndingAsTheFileJustFoundOpensItsOwnFile) {
  dir.MakeDir("SUB");
  dir.WriteFile("FOO.GIF", "root");
  dir.WriteFile("XFOO.GIF", "xfoo");
  dir.WriteFile("SUB/FOO.GIF", "sub");
  struct Case {
    const char* path;
    const char* bytes;
  };
  const Case cases[] = {
      {"D:\\XFOO.GIF", "xfoo"},  {"D:XFOO.GIF", "xfoo"}, {"D:\\SUB\\FOO.GIF", "sub"},
      {"D:SUB\\FOO.GIF", "sub"}, {"D:FOO.GIF", "root"},  {"D:\\FOO.GIF", "root"},
  };
  // Each directory text is resolved, and remembered, before the search.
  for (const Case& c : cases) EXPECT_EQ(ReadThroughDos(c.path), c.bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TransferArea area;
    ASSERT_EQ(FindFirstIn(area, "D:\\FOO.GIF"), 0);
    ASSERT_EQ(RecordName(area), "FOO.GIF");
    EXPECT_EQ(ReadThroughDos(c.path), c.bytes);
  }
  // A directory that holds no file of that name.
  dir.MakeDir("OTHER");
  dir.WriteFile("OTHER/BAR.GIF", "bar");
  EXPECT_EQ(ReadThroughDos("D:\\OTHER\\BAR.GIF"), "bar");
  TransferArea area;
  ASSERT_EQ(FindFirstIn(area, "D:\\SUB\\FOO.GIF"), 0);
  EXPECT_EQ(ErrorOf([] { ReadThroughDos("D:\\OTHER\\FOO.GIF"); }), kErrFileNotFound);
}

TEST_F(FileServices, RelativePathsStartAtTheWorkingDirectoryOnC) {
  char current[PATH_MAX];
  ASSERT_NE(getcwd(current, sizeof current), nullptr);
  dir.MakeDir("a long directory name/pics");
  dir.WriteFile("a long directory name/pics/car.gif", "relative");
  dir.WriteFile("a long directory name/up.gif", "parent");
  ASSERT_EQ(chdir(dir.At("a long directory name/pics").c_str()), 0);
  MapDrives("");
  EXPECT_EQ(ReadThroughDos("car.gif"), "relative");
  EXPECT_EQ(ReadThroughDos("C:CAR.GIF"), "relative");
  EXPECT_EQ(ReadThroughDos("..\\UP.GIF"), "parent");
  EXPECT_EQ(SearchNames("*.GIF"), std::vector<std::string>{"CAR.GIF"});
  // The same file by its absolute path, each host name typed in full.
  std::string absolute = "C:" + dir.At("a long directory name/pics/car.gif");
  for (char& c : absolute) c = c == '/' ? '\\' : c;
  EXPECT_EQ(ReadThroughDos(absolute), "relative");
  ASSERT_EQ(chdir(current), 0);
}

}  // namespace
