// A sorting run with its output in a file and its input a pipe that goes
// idle: while it waits for the next byte, the file already holds every line
// of the files it moved, and a signal that stops it there leaves them in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/live_run.h"
#include "tests/support/output_lines.h"
#include "tests/support/pty.h"

namespace {

constexpr int kPictures = 300;
constexpr int kInputBytes = 100;

std::string PictureName(int serial) {
  char name[16];
  std::snprintf(name, sizeof name, "P%03d.GIF", serial);
  return name;
}

struct SignalCase {
  const char* name;
  int signalNumber;
};

TEST(SignalOutput, ARunStoppedWhileItsInputIsIdleKeepsTheRecordOfWhatItMoved) {
  const SignalCase cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir drive;
    drive.MakeDir("VGA");
    for (int serial = 0; serial < kPictures; ++serial) {
      drive.WriteFile(PictureName(serial), GifFile("GIF89a", 640, 480, 0x03));
    }
    TempDir logs;
    const std::string outputPath = logs.At("run.log");
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const std::string keys(kInputBytes, 'n');
    ASSERT_EQ(write(input[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));

    BinaryOptions options;
    options.arguments = {"D:\\*.GIF", "/V:D:\\VGA\\"};
    options.environment = {{"PRUVO_DRIVES", "D=" + drive.path()}, {"PRUVO", "$M"}};
    const pid_t child = ForkChild([&]() {
      const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (output < 0) return 126;
      dup2(input[0], STDIN_FILENO);
      dup2(output, STDOUT_FILENO);
      close(input[0]);
      close(input[1]);
      close(output);
      PrepareBinaryChild(options);
      execl(PRUVO_BINARY, PRUVO_BINARY, options.arguments[0].c_str(), options.arguments[1].c_str(),
            static_cast<char*>(nullptr));
      return 127;
    });
    ASSERT_GT(child, 0);
    close(input[0]);

    // The write end stays open: the pipe is idle, not at its end.
    const bool waiting = WaitUntilWaitingOnStandardInput(child, 10);
    std::string expected = BannerText();
    for (int serial = 0; serial < kInputBytes; ++serial) {
      expected += ReportLineText(PictureName(serial), "VGA");
    }
    EXPECT_TRUE(waiting) << "the run never waited for input";
    EXPECT_EQ(drive.List("VGA").size(), static_cast<std::size_t>(kInputBytes));
    EXPECT_EQ(logs.ReadFile("run.log"), expected) << "while the run waits for its next byte";

    ASSERT_EQ(kill(child, c.signalNumber), 0);
    const ChildEnd end = WaitChild(child);
    close(input[1]);
    EXPECT_FALSE(end.exited) << "exit code " << end.code;
    EXPECT_EQ(end.signal, c.signalNumber);
    const std::string output = logs.ReadFile("run.log");
    EXPECT_EQ(output, expected) << "after the signal";
    EXPECT_EQ(ReportedNames(output), drive.List("VGA"));
  }
}

}  // namespace
