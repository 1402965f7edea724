// Escape typed on the terminal while the scan runs: the file in hand is
// finished, the scan stops at the next loop test, and the summary says why.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "tests/support/gif_bytes.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"

namespace {

// Many more report lines than a pty buffers, so the scan cannot be over
// before the Escape typed after its first lines arrives.
constexpr int kPictures = 12000;

TEST(Escape, EscapeOnTheTerminalStopsTheScanAfterTheFileInHand) {
  TempDir drive;
  drive.MakeDir("VGA");
  for (int serial = 0; serial < kPictures; ++serial) {
    char name[16];
    std::snprintf(name, sizeof name, "P%05d.GIF", serial);
    drive.WriteFile(name, GifFile("GIF89a", 640, 480, 0x03));
  }
  int master = -1;
  const pid_t child = ForkOnNewPty(master);
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("PRUVO_DRIVES", ("D=" + drive.path()).c_str(), 1);
    setenv("PRUVO", "$M", 1);
    execl(PRUVO_BINARY, PRUVO_BINARY, "D:\\*.GIF", "/V:D:\\VGA\\", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Wait for the first report lines, then type Escape.
  while (output.find("P00005.GIF") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (!ReadSome(master, output, 100)) break;
  }
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  while (std::chrono::steady_clock::now() < deadline && ReadSome(master, output, 100)) {}
  int status = 0;
  waitpid(child, &status, 0);
  close(master);

  // The terminal's own output processing turns each LF into CR LF.
  for (std::size_t at; (at = output.find("\r\r\n")) != std::string::npos;) output.erase(at, 1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Every file that was reported was moved, and its line is whole; the scan
  // stopped well before the end.
  const std::size_t moved = drive.List("VGA").size();
  EXPECT_GT(moved, 5u);
  EXPECT_LT(moved, static_cast<std::size_t>(kPictures));
  char lastName[16];
  std::snprintf(lastName, sizeof lastName, "P%05zu.GIF", moved - 1);
  // Then, on the terminal that standard error shares, why it stopped.
  const std::string files = std::to_string(moved) + " files";
  const std::string lastLines = std::string(lastName) + "   VGA\r\npruvo: Escape stopped the scan after " +
                                files + "\r\npruvo: " + files + " reported, " + std::to_string(moved) +
                                " moved, 0 refreshed, 0 errors\r\n";
  ASSERT_GE(output.size(), lastLines.size());
  EXPECT_EQ(output.substr(output.size() - lastLines.size()), lastLines);
  EXPECT_EQ(drive.List().size(), static_cast<std::size_t>(kPictures) - moved + 1);
}

}  // namespace
