// Keys typed on the terminal before a scan: each poll takes one, and those
// the scan does not take are still there for whatever reads the terminal
// after the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/pty.h"

namespace {

// The terminal is cooked, so a line not yet ended is not counted as input:
// wait for the echo of the last key typed instead.
bool WaitForEcho(int master, char last) {
  std::string echo;
  while (echo.empty() || echo.back() != last) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) return false;
    char chunk[64];
    const ssize_t count = read(master, chunk, sizeof chunk);
    if (count <= 0) return false;
    echo.append(chunk, static_cast<std::size_t>(count));
  }
  return true;
}

struct TypedCase {
  const char* name;
  std::string typed;
  int reported;  // files reported before the scan stopped
  std::string left;
};

TEST(TypedAhead, KeysTheScanDoesNotTakeStayOnTheTerminal) {
  // Two files: three loop tests, three polls.
  const TypedCase cases[] = {
      {"letters", "abcdefgh", 2, "defgh"},
      {"a cursor key is one keystroke", "a\x1b[Abcd", 2, "cd"},
      // The byte after a lone Escape must be read to tell Escape from the
      // start of a cursor key, and a terminal cannot be peeked: when it was
      // typed ahead together with the Escape, it goes with it.
      {"Escape stops the scan at its turn",
       "a\x1b"
       "bcd",
       1, "cd"},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir drive;
    drive.WriteFile("A.GIF", GifFile("GIF89a", 640, 480, 0x03));
    drive.WriteFile("B.GIF", GifFile("GIF89a", 640, 350, 0x03));
    TempDir logs;
    const std::string outputPath = logs.At("run.log");
    Pty pty = OpenPty();
    ASSERT_GE(pty.master, 0);
    ASSERT_EQ(write(pty.master, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    ASSERT_TRUE(WaitForEcho(pty.master, c.typed.back()));

    BinaryOptions options;
    options.environment = {{"PRUVO_DRIVES", "D=" + drive.path()}, {"PRUVO", "$M"}};
    const pid_t child = ForkChildOnPty(pty, ChildStream::Input, [&]() {
      const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (output < 0) return 126;
      dup2(output, STDOUT_FILENO);
      close(output);
      PrepareBinaryChild(options);
      execl(PRUVO_BINARY, PRUVO_BINARY, "D:\\*.GIF", static_cast<char*>(nullptr));
      return 127;
    });
    ASSERT_GT(child, 0);
    const ChildEnd end = WaitChild(child);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.code, 0);
    std::string expected = BannerText() + ReportLineText("A.GIF", "VGA");
    if (c.reported == 2) expected += ReportLineText("B.GIF", "EGA");
    EXPECT_EQ(logs.ReadFile("run.log"), expected);
    EXPECT_EQ(TakeQueuedInput(pty.slave), c.left);
    ClosePty(pty);
  }
}

}  // namespace
