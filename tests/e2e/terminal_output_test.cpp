// A scan shown on a terminal: after the banner, the terminal gets the lines
// of the same scan redirected, each shown as the console renders it for a
// terminal, however the output was split into writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console/console.h"
#include "platform/console/terminal_render.h"
#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/pty.h"

namespace {

// Several times the console's 64 KiB of held output.
constexpr int kPictures = 5000;

const std::string kCrLf = "\r\n";

std::string AfterFirstLine(const std::string& output) {
  const std::size_t end = output.find(kCrLf);
  return end == std::string::npos ? std::string() : output.substr(end + kCrLf.size());
}

// Each line as a terminal shows it (its line end stays CR LF).
std::string RenderedLines(const std::string& transcript) {
  std::string shown;
  std::size_t start = 0;
  for (std::size_t end; (end = transcript.find(kCrLf, start)) != std::string::npos; start = end + 2) {
    shown += TerminalRendering(transcript.substr(start, end - start)) + kCrLf;
  }
  return shown + TerminalRendering(transcript.substr(start));
}

TEST(TerminalOutput, TheTerminalGetsTheRedirectedLinesRendered) {
  TempDir drive;
  drive.MakeDir("VGA");
  for (int serial = 0; serial < kPictures; ++serial) {
    char name[16];
    std::snprintf(name, sizeof name, "P%05d.GIF", serial);
    drive.WriteFile(name, GifFile(serial % 3 == 0 ? "GIF87a" : "GIF89a", 640, serial % 2 ? 480 : 350,
                                  static_cast<std::uint8_t>(serial % 8)));
  }
  // A template with a byte that is no UTF-8 and a control byte: those lines
  // are rendered, the names are not.
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"PRUVO", "$V $Xx$Y \xe9 $C \x01 $M"}};
  const BinaryRun redirected =
      RunOnDrive(drive, {"D:\\*.GIF"}, std::string(kPictures + 10, 'n'), environment);
  ASSERT_EQ(redirected.exitCode, 0);

  Pty pty = OpenPty();
  ASSERT_GE(pty.master, 0);
  // Raw, so that the master shows exactly the bytes the program wrote.
  ASSERT_TRUE(MakeSlaveRaw(pty));
  BinaryOptions options;
  options.environment = environment;
  options.environment.emplace_back("PRUVO_DRIVES", "D=" + drive.path());
  const pid_t child = ForkChildOnPty(pty, ChildStream::Input, [&]() {
    dup2(STDIN_FILENO, STDOUT_FILENO);
    PrepareBinaryChild(options);
    execl(PRUVO_BINARY, PRUVO_BINARY, "D:\\*.GIF", static_cast<char*>(nullptr));
    return 127;
  });
  ASSERT_GT(child, 0);
  close(pty.slave);
  pty.slave = -1;
  const std::string shown = ReadUntilHangup(pty.master);
  const ChildEnd end = WaitChild(child);
  ClosePty(pty);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.code, 0);

  EXPECT_EQ(shown.rfind("\x1b[r\x1b[2J\x1b[H", 0), 0u) << "the window reset and the clear come first";
  const std::string expected = RenderedLines(AfterFirstLine(redirected.output));
  EXPECT_GT(AfterFirstLine(redirected.output).size(), 3u * 64 * 1024);
  EXPECT_TRUE(AfterFirstLine(shown) == expected)
      << "got " << shown.size() << " bytes; expected after the banner " << expected.size();
}

}  // namespace
