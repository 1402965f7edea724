// What another program can see of the scan's steps: a file is opened only
// at its own turn, after the poll that lets the scan reach it, and only one
// at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/output_lines.h"

namespace {

const std::string kVga = GifFile("GIF87a", 640, 480, 0x03);

// The names of the files in `directory` that were opened while the watch
// was on (directories and the watched directory itself left out).
std::set<std::string> OpenedNames(int watchFd) {
  std::set<std::string> names;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = read(watchFd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_OPEN) != 0 && (event->mask & IN_ISDIR) == 0 && event->len > 0) {
        names.insert(event->name);
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return names;
}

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
    const int watchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watchFd, 0);
    ASSERT_GE(inotify_add_watch(watchFd, drive.path().c_str(), IN_OPEN), 0);
    // The scan's own opens; the cache warm-up, which looks at files ahead
    // (read-only, each closed again: warmup_test.cpp), is kept out.
    const BinaryRun run =
        RunOnDrive(drive, {"D:\\*.GIF"}, c.input, {{"PRUVO", "$M"}, {"PRUVO_WARMUP", "off"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReportedNames(run.output).size(), c.opened.size());
    EXPECT_EQ(OpenedNames(watchFd), c.opened);
    close(watchFd);
  }
}

// Whether the process is blocked reading its standard input.
bool WaitsOnStandardInput(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  std::string fd;
  syscall >> number >> fd;
  return number == "0" && fd == "0x0";  // read(0, ...)
}

// A file the search delivered, deleted while the poll before its turn
// waits: its open fails at its own step, as if it had never been found.
TEST(StepOrder, AFileDeletedWhileThePollBeforeItWaitsFailsAtItsOwnOpen) {
  TempDir drive;
  for (const char* name : {"A.GIF", "B.GIF", "C.GIF"}) drive.WriteFile(name, kVga);
  const std::string outputPath = drive.At("output");
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], 0);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    close(input[0]);
    close(input[1]);
    BinaryOptions options;
    options.environment = {{"PRUVO_DRIVES", "D=" + drive.path()}, {"PRUVO", "$M"}};
    PrepareBinaryChild(options);
    execl(PRUVO_BINARY, PRUVO_BINARY, "D:\\*.GIF", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  ASSERT_EQ(write(input[1], "a", 1), 1);
  // The first poll takes the byte at once; the second waits for more.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!WaitsOnStandardInput(child) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(WaitsOnStandardInput(child));
  ASSERT_EQ(unlink(drive.At("B.GIF").c_str()), 0);
  ASSERT_EQ(write(input[1], "bc", 2), 2);
  close(input[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ostringstream output;
  output << std::ifstream(outputPath, std::ios::binary).rdbuf();
  const std::vector<std::string> lines = OutputLines(output.str());
  ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(output.str());
  EXPECT_EQ(lines[1], "A.GIF        VGA");
  EXPECT_EQ(ErrorLineNumber(lines[2]), 53) << "the open";
  EXPECT_EQ(ErrorLineNumber(lines[3]), 52) << "the read; the close of no file raises nothing";
  EXPECT_EQ(lines[4], "B.GIF        ") << "the name alone";
  EXPECT_EQ(lines[5], "C.GIF        VGA");
}

}  // namespace
