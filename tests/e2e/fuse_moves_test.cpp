// Moves on a file system without an atomic no-replace rename (a FUSE
// pass-through that refuses rename flags, mounted by the test): a move never
// replaces or removes a file that it did not move.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>

#include "tests/support/e2e.h"
#include "tests/support/file_census.h"
#include "tests/support/file_watch.h"
#include "tests/support/fuse_passthrough.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/output_lines.h"

namespace {

std::string Name(int serial) {
  char name[32];
  std::snprintf(name, sizeof name, "P%04d.GIF", serial);
  return name;
}

// An SVGA picture whose bytes tell which one it is.
std::string Picture(const std::string& tag) {
  return "GIF89a" + std::string("\x80\x02\x58\x02\xf7", 5) + tag;
}

BinaryRun RunOn(const std::string& driveRoot, const std::vector<std::string>& arguments, int files) {
  return RunOnDrive(driveRoot, arguments, std::string(static_cast<std::size_t>(files) + 1, 'n'),
                    {{"PRUVO", "$M"}}, 120);
}

struct Mounted {
  TempDir root;
  std::unique_ptr<ScopedPassThrough> fuse;
  explicit Mounted(PassThroughLinks links) {
    root.MakeDir("backing");
    root.MakeDir("mnt");
    fuse = std::make_unique<ScopedPassThrough>(root.At("backing"), root.At("mnt"), links);
  }
  std::string Mount() const { return root.At("mnt"); }
};

constexpr int kSameNamedFiles = 150;

// Two runs move files of the same names from two folders into one. Without
// hard links, or where the file system numbers every name of a file apart
// (so that no file can be told from another), no move is safe there: every
// move is refused and every file stays, where the check-then-rename of old
// lost one of each pair it raced.
TEST(FuseMoves, WhereNoMoveIsSafeEveryMoveIsRefusedAndNoFileIsLost) {
  std::string why;
  if (!CanMountPassThrough(why)) GTEST_SKIP() << why;
  for (const PassThroughLinks links :
       {PassThroughLinks::Refused, PassThroughLinks::KeptWithoutInodeNumbers}) {
    SCOPED_TRACE(links == PassThroughLinks::Refused ? "no hard links" : "no inode numbers");
    const Mounted m(links);
    ASSERT_TRUE(m.fuse->mounted()) << m.fuse->error();
    m.root.MakeDir("backing/A");
    m.root.MakeDir("backing/B");
    m.root.MakeDir("backing/DEST");
    for (int serial = 0; serial < kSameNamedFiles; ++serial) {
      m.root.WriteFile("backing/A/" + Name(serial), Picture("A" + std::to_string(serial)));
      m.root.WriteFile("backing/B/" + Name(serial), Picture("B" + std::to_string(serial)));
    }
    const Census before = TakeCensus(m.root.At("backing"));
    const auto moveAll = [&](const std::string& folder) {
      return RunOn(m.Mount(), {"D:\\" + folder + "\\*.GIF", "/S:D:\\DEST\\"}, kSameNamedFiles);
    };
    BinaryRun runs[2];
    std::thread first([&] { runs[0] = moveAll("A"); });
    runs[1] = moveAll("B");
    first.join();
    for (const BinaryRun& run : runs) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(ReportedNames(run.output).size(), static_cast<std::size_t>(kSameNamedFiles));
      // Refused (5), or, while the other run's link is there for a moment
      // before it is taken back, a target that exists.
      const std::vector<int> errors = ErrorNumbers(run.output);
      EXPECT_EQ(std::count(errors.begin(), errors.end(), 5), static_cast<std::ptrdiff_t>(errors.size()));
      if (!errors.empty()) {
        EXPECT_NE(run.errors.find("PRUVO moves nothing"), std::string::npos) << run.errors;
      }
      EXPECT_EQ(errors.size() + static_cast<std::size_t>(MoveLineCount(run.output)),
                static_cast<std::size_t>(kSameNamedFiles))
          << run.output.substr(0, 2000);
    }
    EXPECT_TRUE(NothingLostOrAdded(before, TakeCensus(m.root.At("backing")), {"DEST"}));
    EXPECT_TRUE(m.root.List("backing/DEST").empty());
  }
}

constexpr int kSavedFiles = 150;

// With hard links a move is a link and then the removal of the old name.
// Another program saves a new version over the old name (written aside,
// renamed over it) the moment the new name appears: the move must leave
// that new version, never remove it.
TEST(FuseMoves, WithHardLinksASaveOverTheOldNameDuringTheMoveIsKept) {
  std::string why;
  if (!CanMountPassThrough(why)) GTEST_SKIP() << why;
  const Mounted m(PassThroughLinks::Kept);
  ASSERT_TRUE(m.fuse->mounted()) << m.fuse->error();
  m.root.MakeDir("backing/PICS");
  m.root.MakeDir("backing/DEST");
  for (int serial = 0; serial < kSavedFiles; ++serial) {
    m.root.WriteFile("backing/PICS/" + Name(serial), Picture("old" + std::to_string(serial)));
    // Hidden from the scan: a name beginning with a dot.
    m.root.WriteFile("backing/PICS/.save" + std::to_string(serial), Picture("new" + std::to_string(serial)));
  }
  // The pass-through makes each new name in the backing folder before the
  // move's link returns: the watch there sees it the moment it appears.
  const int watch = StartFileWatch(m.root.At("backing/DEST"), IN_CREATE | IN_MOVED_TO);
  ASSERT_GE(watch, 0) << "no inotify watch here";
  const pid_t saver = fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    std::set<std::string> seen;
    for (int serial = 0; serial < kSavedFiles; ++serial) {
      if (!WaitForFileName(watch, Name(serial), seen, 20000)) _exit(2);
      const std::string saved = m.Mount() + "/PICS/.save" + std::to_string(serial);
      if (rename(saved.c_str(), (m.Mount() + "/PICS/" + Name(serial)).c_str()) != 0) _exit(3);
    }
    _exit(0);
  }
  close(watch);
  const BinaryRun run = RunOn(m.Mount(), {"D:\\PICS\\*.GIF", "/S:D:\\DEST\\"}, kSavedFiles);
  int status = 0;
  waitpid(saver, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the saver stopped: " << status << "\n"
                                                             << run.output;
  EXPECT_EQ(run.exitCode, 0);
  int lost = 0;
  std::vector<ExpectedFile> expected;
  for (int serial = 0; serial < kSavedFiles; ++serial) {
    if (m.root.ReadFile("backing/PICS/" + Name(serial)) != Picture("new" + std::to_string(serial))) ++lost;
    expected.push_back(
        {{"DEST/" + Name(serial), "PICS/" + Name(serial)}, {Picture("old" + std::to_string(serial))}});
    expected.push_back({{"PICS/" + Name(serial)}, {Picture("new" + std::to_string(serial))}});
  }
  EXPECT_EQ(lost, 0) << "saves lost of " << kSavedFiles;
  Census unchanged;
  unchanged["PICS"] = CensusEntry{EntryKind::Directory, ""};
  unchanged["DEST"] = CensusEntry{EntryKind::Directory, ""};
  EXPECT_TRUE(LeavesExactly(TakeCensus(m.root.At("backing")), expected, unchanged));
}

constexpr int kTermTrials = 30;
constexpr int kTermFiles = 20;

// SIGTERM sent the moment a moved file's new name appears, which on this
// file system is between the link and the removal of the old name: the
// signal waits for the move to finish, so every file is left exactly once.
TEST(FuseMoves, WithHardLinksATermDuringAMoveLeavesTheFileUnderOneName) {
  std::string why;
  if (!CanMountPassThrough(why)) GTEST_SKIP() << why;
  const Mounted m(PassThroughLinks::Kept);
  ASSERT_TRUE(m.fuse->mounted()) << m.fuse->error();
  m.root.MakeDir("backing/DEST");
  for (int trial = 0; trial < kTermTrials; ++trial) {
    const std::string folder = "T" + std::to_string(trial);
    m.root.MakeDir("backing/" + folder);
    for (int serial = 0; serial < kTermFiles; ++serial) {
      m.root.WriteFile("backing/" + folder + "/" + Name(trial * kTermFiles + serial),
                       Picture(folder + "/" + std::to_string(serial)));
    }
  }
  const Census before = TakeCensus(m.root.At("backing"));
  // The pass-through makes each new name in the backing folder between the
  // move's link and its removal of the old name: the watch there sees it
  // the moment it appears.
  const int watch = StartFileWatch(m.root.At("backing/DEST"), IN_CREATE | IN_MOVED_TO);
  ASSERT_GE(watch, 0) << "no inotify watch here";
  std::set<std::string> seen;
  int stopped = 0;
  for (int trial = 0; trial < kTermTrials; ++trial) {
    SCOPED_TRACE(trial);
    const std::string folder = "T" + std::to_string(trial);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const std::string keys(kTermFiles + 1, 'n');
    ASSERT_EQ(write(input[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(input[1]);
    BinaryOptions options;
    options.environment = {{"PRUVO", "$M"}, {"PRUVO_DRIVES", "D=" + m.Mount()}};
    const std::string spec = "D:\\" + folder + "\\*.GIF";
    // Each trial stops at a later file, so the signal meets other moments;
    // names are never used twice, so no name the kernel remembers misleads.
    const std::string watched = Name(trial * kTermFiles + trial % kTermFiles);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(input[0], 0);
      close(input[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      PrepareBinaryChild(options);
      execl(PRUVO_BINARY, PRUVO_BINARY, spec.c_str(), "/S:D:\\DEST\\", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    WaitForFileName(watch, watched, seen, 20000);
    kill(child, SIGTERM);
    int end = 0;
    waitpid(child, &end, 0);
    if (WIFSIGNALED(end) && WTERMSIG(end) == SIGTERM) ++stopped;
    // The trial's files go to the one destination: moved ones leave it for
    // the next trial, under names of their own.
    for (const std::string& name : m.root.List("backing/DEST")) {
      ASSERT_EQ(rename(m.root.At("backing/DEST/" + name).c_str(),
                       m.root.At("backing/" + folder + "/moved-" + name).c_str()),
                0);
    }
  }
  close(watch);
  EXPECT_GT(stopped, 0) << "no run was stopped by the signal";
  // Every file once, in its folder, under its own name or its moved name.
  const Census after = TakeCensus(m.root.At("backing"));
  std::vector<ExpectedFile> expected;
  Census unchanged;
  unchanged["DEST"] = CensusEntry{EntryKind::Directory, ""};
  for (int trial = 0; trial < kTermTrials; ++trial) {
    const std::string folder = "T" + std::to_string(trial);
    unchanged[folder] = CensusEntry{EntryKind::Directory, ""};
    for (int serial = 0; serial < kTermFiles; ++serial) {
      const std::string name = Name(trial * kTermFiles + serial);
      expected.push_back({{folder + "/" + name, folder + "/moved-" + name},
                          {Picture(folder + "/" + std::to_string(serial))}});
    }
  }
  EXPECT_TRUE(LeavesExactly(after, expected, unchanged));
  EXPECT_EQ(before.size(), after.size());
}

// A moved file that another program holds open: the file system keeps it,
// once its old name is removed, under a hidden name of its own until it is
// closed. The move's private folder must go all the same.
TEST(FuseMoves, WithHardLinksAFileHeldOpenLeavesNoPrivateFolder) {
  std::string why;
  if (!CanMountPassThrough(why)) GTEST_SKIP() << why;
  const Mounted m(PassThroughLinks::Kept);
  ASSERT_TRUE(m.fuse->mounted()) << m.fuse->error();
  m.root.MakeDir("backing/PICS");
  m.root.MakeDir("backing/DEST");
  constexpr int kFiles = 6;
  for (int serial = 0; serial < kFiles; ++serial) {
    m.root.WriteFile("backing/PICS/" + Name(serial), Picture(std::to_string(serial)));
  }
  std::vector<int> held;
  for (const int serial : {1, 4}) {
    const int fd = open((m.Mount() + "/PICS/" + Name(serial)).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    held.push_back(fd);
  }
  const BinaryRun run = RunOn(m.Mount(), {"D:\\PICS\\*.GIF", "/S:D:\\DEST\\"}, kFiles);
  std::vector<std::string> left = m.root.List("backing/PICS");
  for (const int fd : held) close(fd);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(ErrorNumbers(run.output).empty()) << run.output;
  for (const std::string& name : left) {
    EXPECT_NE(name.rfind(".pruvo-move-", 0), 0u) << name << " stays in PICS";
  }
  EXPECT_EQ(m.root.List("backing/DEST").size(), static_cast<std::size_t>(kFiles));
}

}  // namespace
