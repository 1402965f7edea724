// What another program can see of the scan's steps: a file is opened only
// at its own turn, after the poll that lets the scan reach it, and only one
// at a time.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/support/e2e.h"
#include "tests/support/file_watch.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/live_run.h"
#include "tests/support/output_lines.h"

namespace {

const std::string kVga = GifFile("GIF87a", 640, 480, 0x03);

TEST(StepOrder, NoFileIsOpenedBeforeThePollThatLetsTheScanReachIt) {
  struct Case {
    std::string input;
    std::set<std::string> opened;
  };
  const Case cases[] = {
      {"a", {"A.GIF"}},                // the input ends at the second poll
      {"ab\x1b", {"A.GIF", "B.GIF"}},  // Escape at the third
      {"abc", {"A.GIF", "B.GIF", "C.GIF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    TempDir drive;
    for (const char* name : {"A.GIF", "B.GIF", "C.GIF"}) drive.WriteFile(name, kVga);
    const int watchFd = StartFileWatch(drive.path(), IN_OPEN);
    ASSERT_GE(watchFd, 0);
    // The cache warm-up, when forced on, looks at files ahead read-only;
    // here the scan's own opens are watched.
    const BinaryRun run =
        RunOnDrive(drive, {"D:\\*.GIF"}, c.input, {{"PRUVO", "$M"}, {"PRUVO_WARMUP", "off"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReportedNames(run.output).size(), c.opened.size());
    std::set<std::string> opened;
    for (const FileEvent& event : TakeFileEvents(watchFd)) opened.insert(event.name);
    EXPECT_EQ(opened, c.opened);
    close(watchFd);
  }
}

// A file the search delivered, deleted while the poll before its turn
// waits: its open fails at its own step, as if it had never been found.
TEST(StepOrder, AFileDeletedWhileThePollBeforeItWaitsFailsAtItsOwnOpen) {
  TempDir drive;
  for (const char* name : {"A.GIF", "B.GIF", "C.GIF"}) drive.WriteFile(name, kVga);
  BinaryOptions options;
  options.arguments = {"D:\\*.GIF"};
  options.environment = {{"PRUVO_DRIVES", "D=" + drive.path()}, {"PRUVO", "$M"}};
  LiveRun run = StartLiveRun(options, drive.At("output"));
  ASSERT_GT(run.pid, 0);
  ASSERT_EQ(write(run.input, "a", 1), 1);
  // The first poll takes the byte at once; the second waits for more.
  EXPECT_TRUE(WaitUntilWaitingOnStandardInput(run.pid, 20));
  ASSERT_EQ(unlink(drive.At("B.GIF").c_str()), 0);
  ASSERT_EQ(write(run.input, "bc", 2), 2);
  const LiveEnd end = FinishLiveRun(run);
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0);
  const std::vector<std::string> lines = OutputLines(end.output);
  ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(end.output);
  EXPECT_EQ(lines[1], "A.GIF        VGA");
  EXPECT_EQ(ErrorLineNumber(lines[2]), 53) << "the open";
  EXPECT_EQ(ErrorLineNumber(lines[3]), 52) << "the read; the close of no file raises nothing";
  EXPECT_EQ(lines[4], "B.GIF        ") << "the name alone";
  EXPECT_EQ(lines[5], "C.GIF        VGA");
}

}  // namespace
