// The cache warm-up (PRUVO_WARMUP) changes nothing that a user or another
// program can see of the scan, but that it looks at files ahead: the same
// output, the same files, and its looks are read-only and closed again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/file_census.h"
#include "tests/support/file_watch.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/live_run.h"
#include "tests/support/output_lines.h"
#include "tests/support/page_cache_drop.h"
#include "tests/support/scoped_mount.h"

namespace {

constexpr time_t kOldTime = 1000000000;
const char* const kModes[] = {"off", "on", "auto"};

void SetTimes(const std::string& path, time_t accessed, time_t modified) {
  const timespec times[2] = {{accessed, 0}, {modified, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Some 300 entries of every kind a search meets: short names, lower-case
// names, case pairs and long names (aliases), headers of every mode, an
// empty and a short file, a FIFO, a directory and links among them, and
// destinations where some names are taken already.
void MakeCollection(const TempDir& drive) {
  const std::string headers[] = {
      GifFile("GIF87a", 640, 350, 0x03), GifFile("GIF89a", 640, 200, 0x00), GifFile("GIF89a", 640, 480, 0x03),
      GifFile("GIF87a", 800, 600, 0x03), GifFile("GIF89a", 320, 200, 0xF7), GifFile("GIF89a", 640, 480, 0xF7),
  };
  char name[64];
  for (int i = 0; i < 300; ++i) {
    const char* format = i % 4 == 0   ? "P%07d.GIF"
                         : i % 4 == 1 ? "p%07d.gif"
                         : i % 4 == 2 ? "holiday-%04d.gif"
                                      : "C%07d.GIF";
    std::snprintf(name, sizeof name, format, i);
    drive.WriteFile(name, headers[i % 6]);
    if (i % 4 == 3) {
      std::snprintf(name, sizeof name, "c%07d.gif", i);  // the case twin of the one before
      drive.WriteFile(name, headers[(i + 1) % 6]);
    }
  }
  drive.WriteFile("EMPTY.GIF", "");
  drive.WriteFile("SHORT.GIF", "GIF89");
  ASSERT_EQ(mkfifo(drive.At("P0000150.GIF").c_str(), 0644), 0);
  drive.MakeDir("D0000100.GIF");
  ASSERT_EQ(symlink("P0000004.GIF", drive.At("L0000001.GIF").c_str()), 0);
  ASSERT_EQ(symlink("NOWHERE.GIF", drive.At("Z0000001.GIF").c_str()), 0);
  drive.MakeDir("SVGA");
  drive.MakeDir("VGA");
  drive.WriteFile("SVGA/P0000008.GIF", "taken");
  drive.WriteFile("VGA/C0000003.GIF", "taken");
  for (const std::string& directory : {std::string(), std::string("SVGA/"), std::string("VGA/")}) {
    for (const std::string& entry : drive.List(directory)) {
      struct stat info;
      const std::string path = drive.At(directory + entry);
      if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) SetTimes(path, kOldTime, kOldTime);
    }
  }
}

// The regular files whose modification time is no more kOldTime.
std::vector<std::string> Restamped(const TempDir& drive) {
  std::vector<std::string> restamped;
  for (const std::string& directory : {std::string(), std::string("SVGA"), std::string("VGA")}) {
    for (const std::string& entry : drive.List(directory)) {
      const std::string relative = directory.empty() ? entry : directory + "/" + entry;
      struct stat info;
      if (lstat(drive.At(relative).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          info.st_mtime != kOldTime) {
        restamped.push_back(relative);
      }
    }
  }
  return restamped;
}

std::string CensusText(const Census& census) {
  std::string text;
  for (const auto& [path, entry] : census) {
    text += path + " " + std::to_string(static_cast<int>(entry.kind)) + " " +
            std::to_string(entry.bytes.size()) + " " + entry.bytes + "\n";
  }
  return text;
}

TEST(Warmup, OnOffAndAutoGiveTheSameOutputAndLeaveTheSameFiles) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    bool restamps;
  };
  const Case cases[] = {
      {"plain", {"D:\\*.GIF"}, std::string(1000, 'n'), false},
      {"/U", {"D:\\*.GIF", "/U"}, std::string(1000, 'n'), true},
      {"moves, some refused",
       {"D:\\*.GIF", "/S:D:\\SVGA\\", "/V:D:\\VGA\\", "/E:D:\\NOWHERE\\"},
       std::string(1000, 'n'),
       false},
      {"Escape on the way",
       {"D:\\*.GIF", "/S:D:\\SVGA\\"},
       std::string(120, 'n') + "\x1b" + std::string(500, 'n'),
       false},
      {"input ends on the way", {"D:\\*.GIF", "/U"}, std::string(77, 'n'), true},
      {"another pattern", {"D:\\?0000*.*"}, std::string(1000, 'n'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> outputs;
    std::map<std::string, std::string> censuses;
    std::map<std::string, std::size_t> restamped;
    for (const char* mode : kModes) {
      SCOPED_TRACE(mode);
      TempDir drive;
      MakeCollection(drive);
      const BinaryRun run = RunOnDrive(drive, c.arguments, c.input, {{"PRUVO_WARMUP", mode}});
      ASSERT_EQ(run.exitCode, 0);
      ASSERT_FALSE(run.timedOut);
      outputs[mode] = WithoutErrorTimes(run.output);
      censuses[mode] = CensusText(TakeCensus(drive.path()));
      restamped[mode] = Restamped(drive).size();
      if (!c.restamps) {
        EXPECT_EQ(restamped[mode], 0u) << "no file written";
      }
    }
    EXPECT_GT(ReportedNames(outputs["off"]).size(), 70u) << outputs["off"];
    for (const char* mode : {"on", "auto"}) {
      SCOPED_TRACE(mode);
      EXPECT_EQ(outputs[mode], outputs["off"]);
      EXPECT_EQ(censuses[mode], censuses["off"]);
      EXPECT_EQ(restamped[mode], restamped["off"]);
    }
  }
}

struct Events {
  std::map<std::string, int> opened;
  std::map<std::string, int> closedUnwritten;
  std::set<std::string> written;  // modified, or closed after a write
};

void ReadEvents(int watchFd, Events& events) {
  for (const FileEvent& event : TakeFileEvents(watchFd)) {
    if ((event.mask & IN_OPEN) != 0) ++events.opened[event.name];
    if ((event.mask & IN_CLOSE_NOWRITE) != 0) ++events.closedUnwritten[event.name];
    if ((event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) != 0) events.written.insert(event.name);
  }
}

// `count` pictures P0000000.GIF to P0000199.GIF (by default) in
// `directory`, numbered from `first`, each with an access time older than
// its change, which a read without O_NOATIME would set anew.
void MakeNumbered(const std::string& directory, int count = 200, int first = 0) {
  char name[32];
  for (int i = first; i < first + count; ++i) {
    std::snprintf(name, sizeof name, "/P%07d.GIF", i);
    const std::string path = directory + name;
    std::ofstream(path, std::ios::binary) << GifFile("GIF89a", 640, 480, 0x03);
    SetTimes(path, kOldTime, kOldTime + 100);
  }
}

void ReadAll(const std::string& directory, int count = 200) {
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "/P%07d.GIF", i);
    std::ifstream file(directory + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
}

// A run of the binary on `directory` (drive D:) that gets `input` and then
// waits for more, with an inotify watch on the directory. Once the scan
// waits, the threads of the process are counted (the look-ahead runs on
// threads of its own); then the watch is read as events come until
// `settled(events, pid)` holds (asked at least every 100 ms, for what no
// event marks, as the count of threads; at most 30 s, a guard against a
// hang); then the input
// is closed and the program ends. `events` holds what happened to the
// files: the process's end closes what it had open, before its parent sees
// it end, so the watch saw all by then.
struct WatchedRun {
  Events events;
  std::string output;
  bool waitedForInput = false;
  bool settled = false;
  int threadsWhileWaiting = 0;
  bool exitedWithZero = false;
};

template <typename Settled>
WatchedRun RunWatched(const std::string& directory, const char* mode, const std::string& input,
                      Settled settled) {
  WatchedRun result;
  const int watchFd = StartFileWatch(directory, IN_OPEN | IN_CLOSE | IN_MODIFY);
  if (watchFd < 0) {
    ADD_FAILURE() << "no inotify watch";
    return result;
  }
  const TempDir outputDir;  // apart, so that the watch sees the drive's files alone
  BinaryOptions options;
  options.arguments = {"D:\\P*.GIF"};
  options.environment = {{"PRUVO_DRIVES", "D=" + directory}, {"PRUVO", "$M"}, {"PRUVO_WARMUP", mode}};
  LiveRun run = StartLiveRun(options, outputDir.At("output"));
  if (run.pid <= 0) return result;
  EXPECT_EQ(write(run.input, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  result.waitedForInput = WaitUntilWaitingOnStandardInput(run.pid, 30);
  result.threadsWhileWaiting = ThreadsOf(run.pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    ReadEvents(watchFd, result.events);
    result.settled = settled(result.events, run.pid);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (result.settled || left.count() <= 0) break;
    pollfd ready{watchFd, POLLIN, 0};
    poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
  }
  const LiveEnd end = FinishLiveRun(run);
  ReadEvents(watchFd, result.events);
  result.exitedWithZero = WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
  result.output = end.output;
  close(watchFd);
  return result;
}

const auto kAtOnce = [](const Events&, pid_t) { return true; };

// The files opened that the scan did not reach: those after the first
// `reached` of P0000000.GIF, P0000001.GIF ...
std::map<std::string, int> OpenedAhead(const Events& events, int reached) {
  std::map<std::string, int> ahead = events.opened;
  char name[32];
  for (int i = 0; i < reached; ++i) {
    std::snprintf(name, sizeof name, "P%07d.GIF", i);
    ahead.erase(name);
  }
  return ahead;
}

// The numbered files from `first` on that `opened` lacks.
std::string NotOpened(const std::map<std::string, int>& opened, int first) {
  std::string missing;
  char name[32];
  for (int i = first; i < 200; ++i) {
    std::snprintf(name, sizeof name, "P%07d.GIF", i);
    if (opened.count(name) == 0) missing += std::string(name) + " ";
  }
  return missing;
}

// The scan handles P0000000.GIF (opened for reading and writing) and then
// waits for its second byte of input; meanwhile only the warm-up can open
// a file. Off, no thread looks ahead, so nothing is opened ahead at all.
TEST(Warmup, LooksAheadReadOnlyLeavesAccessTimesAndClosesEveryFile) {
  for (const char* mode : {"on", "off"}) {
    SCOPED_TRACE(mode);
    TempDir drive;
    MakeNumbered(drive.path());
    const bool on = std::string(mode) == "on";
    // On: until every file ahead was looked at and closed again.
    const WatchedRun run = on ? RunWatched(drive.path(), mode, "y",
                                           [&](const Events& events, pid_t) {
                                             return NotOpened(events.closedUnwritten, 2).empty();
                                           })
                              : RunWatched(drive.path(), mode, "y", kAtOnce);
    EXPECT_TRUE(run.waitedForInput);
    EXPECT_TRUE(run.settled);
    const std::map<std::string, int> openedAhead = OpenedAhead(run.events, 1);
    if (on) {
      EXPECT_EQ(NotOpened(openedAhead, 2), "") << "every file ahead looked at";
      EXPECT_LE(openedAhead.size(), 199u);
    } else {
      EXPECT_EQ(run.threadsWhileWaiting, 1);
      EXPECT_TRUE(openedAhead.empty()) << openedAhead.begin()->first;
    }
    for (const auto& [file, count] : openedAhead) {
      SCOPED_TRACE(file);
      EXPECT_EQ(run.events.closedUnwritten.at(file), count) << "each look closed";
      struct stat info;
      ASSERT_EQ(stat(drive.At(file).c_str(), &info), 0);
      EXPECT_EQ(info.st_atime, kOldTime) << "the access time left alone";
      EXPECT_EQ(info.st_mtime, kOldTime + 100);
    }
    for (const std::string& file : run.events.written)
      EXPECT_EQ(openedAhead.count(file), 0u) << file << " written";
    EXPECT_TRUE(run.exitedWithZero);
    EXPECT_EQ(ReportedNames(run.output), std::vector<std::string>{"P0000000.GIF"});
  }
}

// Auto on `directory`: the scan's read of its first file asks the cache;
// only when that file and the next were not cached (or the host cannot
// tell) do the threads start (at the file delivered after them,
// P0000002.GIF), and then they look ahead. With the files cached no thread starts and nothing is opened
// ahead. The find-next delivers P0000002.GIF before the poll waits: the
// warm-up may have looked at it, and must have at every file after it.
WatchedRun RunAuto(const std::string& directory, bool expected) {
  return expected
             ? RunWatched(directory, "auto", "yy",
                          [&](const Events& events, pid_t) { return NotOpened(events.opened, 3).empty(); })
             : RunWatched(directory, "auto", "yy", kAtOnce);
}

void ExpectAutoRan(const WatchedRun& run, bool expected) {
  EXPECT_TRUE(run.waitedForInput);
  const std::map<std::string, int> openedAhead = OpenedAhead(run.events, 2);
  if (expected) {
    EXPECT_GT(run.threadsWhileWaiting, 1);
    EXPECT_EQ(NotOpened(openedAhead, 3), "") << "the files after the third looked at";
  } else {
    EXPECT_EQ(run.threadsWhileWaiting, 1) << "no thread started";
    EXPECT_TRUE(openedAhead.empty()) << openedAhead.begin()->first;
  }
  EXPECT_TRUE(run.exitedWithZero);
  EXPECT_EQ(ReportedNames(run.output), (std::vector<std::string>{"P0000000.GIF", "P0000001.GIF"}));
}

void ExpectAutoLooksAhead(const std::string& directory, bool expected) {
  ExpectAutoRan(RunAuto(directory, expected), expected);
}

// The same, on `directory` whose files' pages are dropped (those of
// `beneath` for an overlay); false, with the reason, where the host keeps
// them. The read that asks the cache without waiting starts the disk on a
// page it lacks, and on a fast disk with the scan's thread kept off the CPU
// meanwhile the page may be in by the time the read looks again, so that
// the scan takes the folder for a warm one: a run that started no thread is
// made again on pages dropped again, a few times.
bool ExpectAutoLooksAheadWhenDropped(const std::string& directory, const std::string& beneath,
                                     std::string& why) {
  constexpr int kTries = 3;
  for (int attempt = 1;; ++attempt) {
    if (!DropPagesOf(beneath, why)) return false;
    const WatchedRun run = RunAuto(directory, true);
    if (run.threadsWhileWaiting > 1 || attempt == kTries) {
      ExpectAutoRan(run, true);
      return true;
    }
  }
}

TEST(Warmup, AutoLooksAheadOnlyWhenTheFirstFilesWereNotCached) {
  {
    SCOPED_TRACE("cached");
    TempDir drive;
    MakeNumbered(drive.path());
    ReadAll(drive.path());
    ExpectAutoLooksAhead(drive.path(), false);
  }
  SCOPED_TRACE("not cached");
  TempDir drive;
  MakeNumbered(drive.path());
  std::string why;
  if (!ExpectAutoLooksAheadWhenDropped(drive.path(), drive.path(), why)) GTEST_SKIP() << why;
}

// A cold folder may hold a file read just now, as its first: that one file
// found cached does not make the scan take the folder for a warm one. The
// scan reads three files (its reads ask the cache: cached, then not, then
// not again), and the threads start at the fourth, looking at every file
// after it. A run whose probe took a dropped page for a cached one
// (ExpectAutoLooksAheadWhenDropped says how) is made again.
TEST(Warmup, AutoLooksAheadInAColdFolderWhoseFirstFileIsCached) {
  TempDir drive;
  MakeNumbered(drive.path());
  constexpr int kTries = 3;
  WatchedRun run;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    std::string why;
    if (!DropPagesOf(drive.path(), why)) GTEST_SKIP() << why;
    ReadAll(drive.path(), 1);
    run = RunWatched(drive.path(), "auto", "yyy",
                     [](const Events& events, pid_t) { return NotOpened(events.opened, 4).empty(); });
    if (run.threadsWhileWaiting > 1) break;
  }
  EXPECT_TRUE(run.waitedForInput);
  EXPECT_GT(run.threadsWhileWaiting, 1) << "no thread started";
  EXPECT_EQ(NotOpened(OpenedAhead(run.events, 3), 4), "") << "the files after the fourth looked at";
  EXPECT_TRUE(run.exitedWithZero);
  EXPECT_EQ(ReportedNames(run.output),
            (std::vector<std::string>{"P0000000.GIF", "P0000001.GIF", "P0000002.GIF"}));
}

// Where the host cannot read from the page cache without waiting
// (preadv2 with RWF_NOWAIT answers EOPNOTSUPP on tmpfs and overlayfs), auto
// asks otherwise: on tmpfs there is no disk, so it never looks ahead; on
// overlayfs the page cache of the file beneath answers, so a cold overlay
// is looked ahead in and a warm one is not.
TEST(Warmup, AutoDecidesWhereTheHostCannotReadWithoutWaiting) {
  TempDir root;
  for (const char* part : {"tmpfs", "lower", "upper", "work", "overlay"}) root.MakeDir(part);
  {
    SCOPED_TRACE("tmpfs");
    const ScopedMount tmpfs("tmpfs", root.At("tmpfs"), "size=8m");
    if (!tmpfs.mounted) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(tmpfs.error);
    MakeNumbered(root.At("tmpfs"));
    ExpectAutoLooksAhead(root.At("tmpfs"), false);
  }
  const ScopedMount overlay(
      "overlay", root.At("overlay"),
      "lowerdir=" + root.At("lower") + ",upperdir=" + root.At("upper") + ",workdir=" + root.At("work"));
  if (!overlay.mounted) GTEST_SKIP() << "cannot mount an overlay here: " << std::strerror(overlay.error);
  MakeNumbered(root.At("overlay"));  // in the upper directory, beneath
  {
    SCOPED_TRACE("overlay, cached");
    ReadAll(root.At("overlay"));
    ExpectAutoLooksAhead(root.At("overlay"), false);
  }
  SCOPED_TRACE("overlay, not cached");
  std::string why;
  if (!ExpectAutoLooksAheadWhenDropped(root.At("overlay"), root.At("upper"), why)) GTEST_SKIP() << why;
}

// Auto, where the first files are cold and the rest cached. One cold file
// alone (a warm folder loses a file's pages now and then) starts no thread.
// Two start them; they find the files ahead cached and end (idle threads
// cost the scan in every call on a descriptor), so the rest of the scan
// runs on one thread as a warm scan does, with the same output.
// A folder of 600 files whose first `cold` files' pages are dropped and
// the rest are cached (written just now); false, with the reason, where the
// host keeps the pages.
bool MakeColdFirst(const TempDir& drive, int cold, std::string& why) {
  MakeNumbered(drive.path(), cold);
  if (!DropPagesOf(drive.path(), why)) return false;
  MakeNumbered(drive.path(), 600 - cold, cold);
  return true;
}

TEST(Warmup, AutoEndsItsThreadsWhereTheFilesAheadAreCached) {
  std::string why;
  {
    SCOPED_TRACE("1 cold");
    TempDir drive;
    if (!MakeColdFirst(drive, 1, why)) GTEST_SKIP() << why;
    ExpectAutoLooksAhead(drive.path(), false);
  }
  SCOPED_TRACE("2 cold");
  // The threads show by the files they open ahead; then they end on their
  // own once they have found enough files cached. A run whose probe took the
  // dropped pages for cached ones (ExpectAutoLooksAheadWhenDropped says how)
  // is made again in a new folder, a few times.
  constexpr int kTries = 3;
  for (int attempt = 1;; ++attempt) {
    TempDir drive;
    if (!MakeColdFirst(drive, 2, why)) GTEST_SKIP() << why;
    const WatchedRun run = RunWatched(drive.path(), "auto", "yy", [](const Events& events, pid_t pid) {
      return !OpenedAhead(events, 3).empty() && ThreadsOf(pid) == 1;
    });
    if (OpenedAhead(run.events, 3).empty() && attempt < kTries) continue;
    EXPECT_TRUE(run.waitedForInput);
    EXPECT_FALSE(OpenedAhead(run.events, 3).empty()) << "the threads never started";
    EXPECT_TRUE(run.settled) << "the threads did not end";
    EXPECT_LT(OpenedAhead(run.events, 3).size(), 597u) << "the threads looked at every file";
    EXPECT_TRUE(run.exitedWithZero);
    EXPECT_EQ(ReportedNames(run.output), (std::vector<std::string>{"P0000000.GIF", "P0000001.GIF"}));
    return;
  }
}

}  // namespace
