// Where the hints go when a terminal is involved: after the scan when
// standard error is the terminal standard output is, so the screen is never
// broken; as they come, with the summary last, when only standard error is
// a terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/pty.h"

namespace {

const std::string kIgnoredHint =
    "pruvo: 1 more word was ignored (B.GIF): only the first word is the spec. Did the shell expand a "
    "wildcard? Quote it: pruvo '*.GIF'";
const std::string kSummary = "pruvo: 1 file reported, 0 moved, 0 refreshed, 0 errors";

struct TerminalRun {
  std::string terminal;  // what reached the pty, LF turned back from CR LF
  std::string output;    // standard output, when it was a pipe
  int exitCode = -1;
};

// Runs the program with `arguments` in `dir` with everything on a pty, or
// with standard output on a pipe instead.
TerminalRun RunOnPty(const TempDir& dir, const std::vector<std::string>& arguments, bool outputToPipe) {
  TerminalRun run;
  int outputPipe[2] = {-1, -1};
  if (outputToPipe && pipe(outputPipe) != 0) return run;
  int master = -1;
  const pid_t child = ForkOnNewPty(master);
  if (child < 0) return run;
  if (child == 0) {
    if (outputToPipe) {
      dup2(outputPipe[1], STDOUT_FILENO);
      close(outputPipe[0]);
      close(outputPipe[1]);
    }
    BinaryOptions options;
    options.environment = {{"PRUVO", "$M"}};
    options.workingDirectory = dir.path();
    PrepareBinaryChild(options);
    std::vector<char*> argv{const_cast<char*>(PRUVO_BINARY)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(PRUVO_BINARY, argv.data());
    _exit(127);
  }
  if (outputToPipe) close(outputPipe[1]);
  DrainTerminalAndPipe(master, outputToPipe ? outputPipe[0] : -1, run.terminal, run.output);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  if (outputToPipe) close(outputPipe[0]);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  // The terminal's own output processing turns each LF into CR LF (so the
  // console's CR LF arrives as CR CR LF): every line end back to LF.
  for (std::size_t at; (at = run.terminal.find("\r\n")) != std::string::npos;)
    run.terminal.replace(at, 2, "\n");
  return run;
}

// Each case: where standard output goes, the end of what the terminal
// shows before the first hint (all of it when standard output is a pipe),
// and standard output when it is a pipe. The hints and the summary follow,
// and nothing else.
struct HintPlaceCase {
  const char* title;
  bool outputToPipe;
  std::string terminalBefore;
  std::string output;
};

TEST(FrontDoorTerminal, HintsComeAfterTheScanOnItsTerminalAndAsTheyHappenOnAnother) {
  TempDir dir;
  dir.WriteFile("A.GIF", GifFile("GIF87a", 320, 200, 0x03));
  dir.WriteFile("B.GIF", GifFile("GIF87a", 320, 200, 0x03));
  const HintPlaceCase cases[] = {
      {"on the terminal of the screen, after the scan", false, "A.GIF        EGA\n", ""},
      {"with only standard error on a terminal, as they happen", true, "",
       BannerText() + ReportLineText("A.GIF", "EGA")},
  };
  for (const HintPlaceCase& c : cases) {
    SCOPED_TRACE(c.title);
    const TerminalRun run = RunOnPty(dir, {"A.GIF", "B.GIF"}, c.outputToPipe);
    EXPECT_EQ(run.exitCode, 0);
    const std::size_t first = run.terminal.find("pruvo: ");
    ASSERT_NE(first, std::string::npos) << run.terminal;
    EXPECT_EQ(run.terminal.substr(first), kIgnoredHint + "\n" + kSummary + "\n");
    const std::string before = run.terminal.substr(0, first);
    if (c.outputToPipe) {
      EXPECT_EQ(before, c.terminalBefore);
    } else {
      ASSERT_GE(before.size(), c.terminalBefore.size()) << run.terminal;
      EXPECT_EQ(before.substr(before.size() - c.terminalBefore.size()), c.terminalBefore) << run.terminal;
    }
    EXPECT_EQ(run.output, c.output);
  }
}

TEST(FrontDoorTerminal, OnTheTerminalOfTheScreenARepeatedKindIsOneLineWithItsCount) {
  TempDir dir;
  dir.WriteFile("A.GIF", GifFile("GIF87a", 320, 200, 0x03));
  dir.WriteFile("B.GIF", GifFile("GIF87a", 320, 200, 0x03));
  const TerminalRun run = RunOnPty(dir, {"*.GIF", "/E:NOSUCH\\"}, false);
  EXPECT_EQ(run.exitCode, 0);
  const std::string tail = "B.GIF        EGA\npruvo: error 76 (path not found) moving A.GIF (" + dir.path() +
                           "/A.GIF) to NOSUCH\\A.GIF: the directory NOSUCH\\ (" + dir.path() +
                           "/NOSUCH) does not exist; make it first: mkdir -p '" + dir.path() +
                           "/NOSUCH' (2 times)\n"
                           "pruvo: 2 files reported, 0 moved, 0 refreshed, 2 errors\n";
  ASSERT_GE(run.terminal.size(), tail.size()) << run.terminal;
  EXPECT_EQ(run.terminal.substr(run.terminal.size() - tail.size()), tail) << run.terminal;
}

}  // namespace
