// The look-ahead (PRUVO_WARMUP=on) under the limits and faults of a real
// host: few descriptors, files whose access time it may not keep, a FIFO
// swapped in under a name it looks at, a file system whose open hangs. With
// each of them the scan's output and files are those of the same scan with
// the look-ahead off, and the run ends when the scan's own work is done.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_census.h"
#include "tests/support/file_watch.h"
#include "tests/support/fuse_passthrough.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/live_run.h"
#include "tests/support/output_lines.h"
#include "tests/support/page_cache_drop.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr time_t kOldTime = 1000000000;

// `count` pictures P0000000.GIF ... in `directory` of `drive`, each with an
// access time older than its change, which a read would set anew.
void MakePictures(const TempDir& drive, int count, const std::string& directory = "") {
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "P%07d.GIF", i);
    const std::string path = directory.empty() ? name : directory + "/" + name;
    drive.WriteFile(path, GifFile("GIF89a", 640, 480, i % 3 == 0 ? 0xF7 : 0x03));
    const timespec times[2] = {{kOldTime, 0}, {kOldTime + 100, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, drive.At(path).c_str(), times, 0), 0);
  }
}

enum class Times { Left, Shown };

// Every entry under `root` with its kind, its bytes and, for a regular file
// when times are shown, whether it was read since MakePictures (its access
// time moved) and whether it was written (its modification time moved).
std::string FilesText(const std::string& root, Times times) {
  std::string text;
  for (const auto& [path, entry] : TakeCensus(root)) {
    text += path + " " + std::to_string(static_cast<int>(entry.kind)) + " " + entry.bytes;
    struct stat info;
    if (times == Times::Shown && entry.kind == EntryKind::Regular &&
        lstat((root + "/" + path).c_str(), &info) == 0) {
      text += info.st_atime == kOldTime ? " unread" : " read";
      text += info.st_mtime == kOldTime + 100 ? " unwritten" : " written";
    }
    text += "\n";
  }
  return text;
}

struct Outcome {
  BinaryRun run;
  std::string files;
};

// A fresh drive made by `make`, scanned with `arguments` and `input` behind
// the `launcher`'s words, in the look-ahead `mode`.
template <typename Make>
Outcome ScanFresh(Make make, const char* mode, const std::vector<std::string>& arguments,
                  const std::string& input, Times times, const std::vector<std::string>& launcher) {
  TempDir drive;
  make(drive);
  BinaryOptions options;
  options.arguments = arguments;
  options.input = input;
  options.launcher = launcher;
  options.environment = {{"PRUVO_DRIVES", "D=" + drive.path()}, {"PRUVO_WARMUP", mode}};
  Outcome outcome;
  outcome.run = RunPruvoBinary(options);
  outcome.files = FilesText(drive.path(), times);
  return outcome;
}

// The first line in which `actual` and `expected` differ, both ways; empty
// when they are the same.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  if (at == actual.size() && at == expected.size()) return "";
  const std::size_t start = actual.rfind('\n', at) == std::string::npos ? 0 : actual.rfind('\n', at) + 1;
  const auto line = [start](const std::string& text) {
    return text.substr(start, text.find('\n', start) - start);
  };
  return "\"" + line(actual) + "\" where off has \"" + line(expected) + "\"";
}

void ExpectSameAsOff(const Outcome& on, const Outcome& off) {
  ASSERT_FALSE(off.run.timedOut);
  ASSERT_FALSE(on.run.timedOut);
  EXPECT_EQ(on.run.exitCode, off.run.exitCode);
  EXPECT_EQ(FirstDifference(WithoutErrorTimes(on.run.output), WithoutErrorTimes(off.run.output)), "");
  EXPECT_EQ(FirstDifference(on.run.errors, off.run.errors), "");
  EXPECT_EQ(FirstDifference(on.files, off.files), "");
}

bool Runs(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The path of the tool `name` in /usr/bin or /bin; empty when neither has it.
std::string ToolPath(const std::string& name) {
  for (const std::string directory : {"/usr/bin/", "/bin/"}) {
    if (access((directory + name).c_str(), X_OK) == 0) return directory + name;
  }
  return "";
}

// Under a low limit of descriptors the look-ahead leaves the scan the
// descriptors it needs: no open of the scan fails where it would not with
// the look-ahead off. 16 leaves the scan its own few and no room for 32
// threads' looks; with the pages dropped each look holds its descriptor
// while it waits for the disk.
TEST(WarmupFaults, ALowDescriptorLimitCostsTheScanNoOpen) {
  {
    TempDir probe;
    probe.WriteFile("P.GIF", GifFile("GIF89a", 640, 480, 0x03));
    std::string why;
    if (!DropPagesOf(probe.path(), why)) GTEST_SKIP() << why;
  }
  const std::string prlimit = ToolPath("prlimit");
  if (prlimit.empty() || !Runs(prlimit + " --nofile=16 true")) {
    GTEST_SKIP() << "prlimit (util-linux) cannot set a limit here";
  }
  const auto make = [](const TempDir& drive) {
    MakePictures(drive, 1000);
    drive.MakeDir("SVGA");
    std::string why;
    ASSERT_TRUE(DropPagesOf(drive.path(), why)) << why;
  };
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"/U", {"D:\\*.GIF", "/U"}},
      {"moves", {"D:\\*.GIF", "/S:D:\\SVGA\\"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> limit = {prlimit, "--nofile=16", "--"};
    const Outcome off = ScanFresh(make, "off", c.arguments, std::string(1000, 'y'), Times::Left, limit);
    const Outcome on = ScanFresh(make, "on", c.arguments, std::string(1000, 'y'), Times::Left, limit);
    EXPECT_EQ(ReportedNames(off.run.output).size(), 1000u) << off.run.errors;
    EXPECT_EQ(off.run.output.find("Error"), std::string::npos) << off.run.errors;
    ExpectSameAsOff(on, off);
  }
}

// Run by a user who does not own the files, the look-ahead cannot open
// them without changing their access time (O_NOATIME is refused): it
// leaves them alone, so only the files the scan reached were read.
TEST(WarmupFaults, FilesOfAnotherOwnerKeepTheirAccessTimes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the scan as another user";
  const std::string setpriv = ToolPath("setpriv");
  const std::vector<std::string> asNobody = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups",
                                             "--"};
  if (setpriv.empty() || !Runs(setpriv + " --reuid=65534 --regid=65534 --clear-groups true")) {
    GTEST_SKIP() << "setpriv cannot run a command as user 65534 here";
  }
  const auto make = [](const TempDir& drive) {
    ASSERT_EQ(chmod(drive.path().c_str(), 0755), 0);
    MakePictures(drive, 300);
  };
  {
    TempDir probe;
    ASSERT_EQ(chmod(probe.path().c_str(), 0755), 0);
    probe.WriteFile("x", "x");
    if (!Runs(setpriv + " --reuid=65534 --regid=65534 --clear-groups cat '" + probe.At("x") + "'")) {
      GTEST_SKIP() << "user 65534 cannot reach " << probe.path() << " (a folder above it is closed)";
    }
  }
  // Escape after 60 files: the look-ahead has gone far beyond them.
  const std::string input = std::string(60, 'n') + "\x1b";
  const Outcome off = ScanFresh(make, "off", {"D:\\*.GIF"}, input, Times::Shown, asNobody);
  const Outcome on = ScanFresh(make, "on", {"D:\\*.GIF"}, input, Times::Shown, asNobody);
  EXPECT_EQ(ReportedNames(off.run.output).size(), 60u) << off.run.errors;
  ExpectSameAsOff(on, off);
}

// Names far ahead of an Escape are swapped, again and again, between a
// regular file and a FIFO on which a writer waits: the look-ahead never
// opens the FIFO, so the writer is never woken.
TEST(WarmupFaults, AFifoSwappedInUnderANameIsNeverOpened) {
  constexpr int kSwapped = 8;
  TempDir drive;
  MakePictures(drive, 200);
  drive.MakeDir("spare");
  char name[32];
  std::vector<std::string> names;
  std::vector<std::string> spares;
  std::vector<std::string> holds;
  for (int i = 0; i < kSwapped; ++i) {
    std::snprintf(name, sizeof name, "S%07d.GIF", i);
    names.push_back(drive.At(name));
    drive.WriteFile(name, GifFile("GIF89a", 640, 480, 0x03));
    spares.push_back(drive.At("spare/" + std::string(name)));
    holds.push_back(drive.At("spare/hold" + std::to_string(i)));
    ASSERT_EQ(mkfifo(spares.back().c_str(), 0644), 0);
    ASSERT_EQ(link(spares.back().c_str(), holds.back().c_str()), 0) << "a second name for the FIFO";
  }
  if (renameat2(AT_FDCWD, names[0].c_str(), AT_FDCWD, spares[0].c_str(), RENAME_EXCHANGE) != 0) {
    GTEST_SKIP() << "this file system cannot exchange two names (renameat2 RENAME_EXCHANGE)";
  }
  std::atomic<int> woken{0};
  std::vector<std::thread> writers;
  for (const std::string& hold : holds) {
    writers.emplace_back([&woken, hold] {
      const int fd = open(hold.c_str(), O_WRONLY);  // waits for a reader
      woken.fetch_add(1);
      if (fd >= 0) close(fd);
    });
  }
  // One thread per name, so that each name changes as often as it can.
  std::atomic<bool> stop{false};
  std::vector<std::thread> swappers;
  for (int i = 0; i < kSwapped; ++i) {
    swappers.emplace_back([&, i] {
      while (!stop.load())
        renameat2(AT_FDCWD, names[i].c_str(), AT_FDCWD, spares[i].c_str(), RENAME_EXCHANGE);
    });
  }
  int runs = 0;
  for (; runs < 20 && woken.load() == 0; ++runs) {
    // The swapped names follow the 200 pictures in the search's order.
    BinaryOptions options;
    options.arguments = {"D:\\*.GIF"};
    options.input = std::string(100, 'n') + "\x1b";
    options.environment = {{"PRUVO_DRIVES", "D=" + drive.path()}, {"PRUVO_WARMUP", "on"}};
    const BinaryRun run = RunPruvoBinary(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(ReportedNames(run.output).size(), 100u);
  }
  const int wokenByRuns = woken.load();
  stop.store(true);
  for (std::thread& swapper : swappers) swapper.join();
  // Let the writers go: a reader of our own on each FIFO.
  std::vector<int> readers;
  for (const std::string& hold : holds) readers.push_back(open(hold.c_str(), O_RDONLY | O_NONBLOCK));
  for (std::thread& writer : writers) writer.join();
  for (const int reader : readers) {
    if (reader >= 0) close(reader);
  }
  EXPECT_EQ(wokenByRuns, 0) << "a writer woken in " << runs << " runs";
}

// Waits for an event of `mask` on the file `name` of the watch, at most
// `seconds`; gives whether it came.
bool AwaitFileEvent(int watchFd, const std::string& name, std::uint32_t mask, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    for (const FileEvent& event : TakeFileEvents(watchFd)) {
      if (event.name == name && (event.mask & mask) != 0) return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{watchFd, POLLIN, 0};
    poll(&ready, 1, static_cast<int>(left.count()));
  }
}

// On FUSE the open of a file far ahead hangs (its server holds it until
// released): a scan ended by Escape after one file ends all the same, with
// the output of the scan with the look-ahead off.
TEST(WarmupFaults, AnOpenThatHangsFarAheadDoesNotHoldTheEnd) {
  std::string why;
  if (!CanMountPassThrough(why)) GTEST_SKIP() << why;
  TempDir root;
  root.MakeDir("backing");
  root.MakeDir("mnt");
  MakePictures(root, 300, "backing");
  const std::string gate = root.At("gate");
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  const TempDir outputs;
  std::map<std::string, LiveEnd> ends;
  bool releasedByGuard = false;
  {
    ScopedPassThrough fuse(root.At("backing"), root.At("mnt"), PassThroughLinks::Kept,
                           "P0000200.GIF:" + gate);
    ASSERT_TRUE(fuse.mounted()) << fuse.error();
    // The server lets a held open go once the gate was opened for writing
    // and closed. A run that waits for the held open cannot end, not even
    // killed, before that: the guard opens the gate when the runs are over
    // or, failing that, after a while.
    std::mutex lock;
    std::condition_variable over;
    bool runsOver = false;
    std::thread guard([&] {
      std::unique_lock<std::mutex> held(lock);
      releasedByGuard = !over.wait_for(held, std::chrono::seconds(40), [&] { return runsOver; });
      const int fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    });
    const int watchFd = StartFileWatch(root.path(), IN_CLOSE_WRITE);
    ASSERT_GE(watchFd, 0);
    for (const char* mode : {"off", "on"}) {
      SCOPED_TRACE(mode);
      BinaryOptions options;
      options.arguments = {"D:\\*.GIF"};
      options.environment = {{"PRUVO_DRIVES", "D=" + root.At("mnt")}, {"PRUVO_WARMUP", mode}};
      LiveRun run = StartLiveRun(options, outputs.At(mode));
      ASSERT_GT(run.pid, 0);
      ASSERT_EQ(write(run.input, "n", 1), 1);
      EXPECT_TRUE(WaitUntilWaitingOnStandardInput(run.pid, 30));
      // Where threads look ahead, the Escape comes once the open far ahead
      // is held.
      if (ThreadsOf(run.pid) > 1) {
        EXPECT_TRUE(AwaitFileEvent(watchFd, "gate.held", IN_CLOSE_WRITE, 30))
            << "the open of P0000200.GIF held";
      }
      ASSERT_EQ(write(run.input, "\x1b", 1), 1);
      ends[mode] = FinishLiveRun(run);
    }
    close(watchFd);
    {
      const std::lock_guard<std::mutex> held(lock);
      runsOver = true;
    }
    over.notify_all();
    guard.join();
  }
  EXPECT_FALSE(releasedByGuard) << "the end waited for the look at P0000200.GIF";
  EXPECT_EQ(ends["on"].status, ends["off"].status);
  EXPECT_EQ(ends["on"].output, ends["off"].output);
  EXPECT_EQ(ReportedNames(ends["off"].output), std::vector<std::string>{"P0000000.GIF"});
}

}  // namespace
