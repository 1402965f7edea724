// SIGINT, SIGTERM and SIGHUP in the middle of a scan that rewrites and moves
// files, on a terminal: the program dies of the signal, the terminal gets
// its settings back, and every file is whole, exactly once.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

#include "tests/support/e2e.h"
#include "tests/support/fault_pictures.h"
#include "tests/support/fault_runs.h"
#include "tests/support/file_census.h"

namespace {

// Enough report lines that the scan cannot finish into a terminal nobody
// reads: their bytes are several times what a pty buffers.
constexpr std::uint32_t kPictures = 4000;
constexpr int kLinesBeforeSignal = 40;

struct SignalCase {
  const char* name;
  int signalNumber;
  SignalWay way;
};

TEST(FaultSignals, ASignalMidScanRestoresTheTerminalAndLosesNoFile) {
  const SignalCase cases[] = {
      {"Ctrl-C typed on the terminal", SIGINT, SignalWay::Keystroke},
      {"SIGTERM", SIGTERM, SignalWay::Kill},
      {"SIGHUP", SIGHUP, SignalWay::Kill},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    for (const std::string& directory : EveryModeDirectory("pics/")) root.MakeDir(directory);
    for (std::uint32_t serial = 0; serial < kPictures; ++serial) {
      char name[32];
      std::snprintf(name, sizeof name, "pics/P%04u.GIF", serial);
      root.WriteFile(name, PictureBytes(MixedMode(serial), serial));
    }
    const Census before = TakeCensus(root.path());
    BinaryOptions options;
    options.arguments = {"D:\\*.GIF", "/U"};
    for (const std::string& option : EveryModeOption("D:\\")) options.arguments.push_back(option);
    options.environment = {{"PRUVO_DRIVES", "D=" + root.At("pics")}};
    options.timeoutSeconds = 60;

    const PtyRun run = RunPruvoOnPtyAndSignal(options, c.signalNumber, c.way, kLinesBeforeSignal);

    ASSERT_TRUE(run.signalSent) << "the scan ended before the signal:\n" << run.output.substr(0, 2000);
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(run.end.exited) << "exit code " << run.end.code;
    EXPECT_EQ(run.end.signal, c.signalNumber);
    EXPECT_TRUE(SameTerminalSettings(run.before, run.after)) << "the terminal was left in the scan's mode";
    const Census after = TakeCensus(root.path());
    EXPECT_TRUE(NothingLostOrAdded(before, after, EveryModeDirectory("pics/")));
    // The scan was under way and did not finish: some pictures moved, not all.
    std::size_t moved = 0;
    for (const std::string& directory : EveryModeDirectory("pics/")) moved += root.List(directory).size();
    EXPECT_GT(moved, 0u);
    EXPECT_LT(moved, static_cast<std::size_t>(kPictures));
  }
}

}  // namespace
