// Failures planted inside a whole run: each is reported at its unit and the
// program resumes where the written order says.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/clock.h"
#include "platform/base/clock_testing.h"
#include "platform/console/hints_testing.h"
#include "platform/fault_seam_testing.h"
#include "scan/closing_hints.h"
#include "scan/error_trap.h"
#include "scan/program_state.h"
#include "tests/support/e2e.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/gif_bytes.h"
#include "tests/support/in_process.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kBanner = std::string(35, ' ') + "PRUVO v1B\r\n";

std::string ErrorLine(int number) { return "03-15-1991 14:05:09 Error " + std::to_string(number) + " \r\n"; }

class PlantedFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PRUVO_DRIVES", ("D=" + drive.path()).c_str(), 1);
    setenv("PRUVO", "$M", 1);
    SetClock(DosDate{1991, 3, 15}, DosTime{14, 5, 9, 30});
  }
  void TearDown() override {
    ClearFaults();
    ClearClock();
    unsetenv("PRUVO_DRIVES");
    unsetenv("PRUVO");
  }
  std::string Run(const std::vector<std::string>& arguments, const std::string& input = "nnnnnnnnnn") {
    return RunInProcess(arguments, input);
  }
  TempDir drive;
  const std::string svga = GifFile("GIF89a", 640, 480, 0xF7);
};

TEST_F(PlantedFailure, AFileGoneBeforeItsOpenGetsItsNameAloneAndTheScanGoesOn) {
  drive.WriteFile("A.GIF", svga);
  drive.WriteFile("B.GIF", svga);
  PlantFault(FaultPoint::Open, ENOENT);  // file not found
  EXPECT_EQ(Run({"D:\\*.GIF", "/U"}), kBanner + ErrorLine(53) + ErrorLine(52) + ErrorLine(52) +
                                          ReportLineText("A.GIF", "") + ReportLineText("B.GIF", "SVGA"));
  EXPECT_EQ(drive.ReadFile("A.GIF"), svga);
}

TEST_F(PlantedFailure, AFailedReadIsNeverWrittenBackNorReportedAsAnotherFile) {
  drive.MakeDir("SVGA");
  drive.WriteFile("A.GIF", svga);
  drive.WriteFile("B.GIF", GifFile("GIF87a", 320, 200, 0x07));
  PlantFault(FaultPoint::Read, EIO, /*skip=*/1);  // the second read: general failure
  EXPECT_EQ(Run({"D:\\*.GIF", "/U", "/S:D:\\SVGA\\"}),
            kBanner + ReportLineText("A.GIF", "SVGA") + ErrorLine(57) + ReportLineText("B.GIF", ""));
  EXPECT_EQ(drive.List("SVGA"), std::vector<std::string>{"A.GIF"});
  EXPECT_EQ(drive.ReadFile("B.GIF"), GifFile("GIF87a", 320, 200, 0x07));
}

TEST_F(PlantedFailure, AFailedCloseIsReportedAndTheFileStillMoves) {
  drive.MakeDir("SVGA");
  drive.WriteFile("A.GIF", svga);
  drive.WriteFile("B.GIF", svga);
  PlantFault(FaultPoint::Close, EIO);
  // The close let go of the file: nothing holds it when it is moved.
  EXPECT_EQ(Run({"D:\\*.GIF", "/S:D:\\SVGA\\"}),
            kBanner + ErrorLine(57) + ReportLineText("A.GIF", "SVGA") + ReportLineText("B.GIF", "SVGA"));
  EXPECT_EQ(drive.List(), std::vector<std::string>{"SVGA"});
  EXPECT_EQ(drive.List("SVGA"), (std::vector<std::string>{"A.GIF", "B.GIF"}));
}

TEST_F(PlantedFailure, ClosesThatAllFailLeaveEveryFileItsNumber) {
  // More files than there are file numbers, every close failing.
  const int count = 300;
  std::string expected = kBanner;
  for (int i = 0; i < count; ++i) {
    const std::string name = "P" + std::to_string(1000 + i) + ".GIF";
    drive.WriteFile(name, svga);
    expected += ErrorLine(57) + ReportLineText(name, "SVGA");
  }
  PlantFault(FaultPoint::Close, EIO, 0, /*times=*/-1);
  EXPECT_EQ(Run({"D:\\*.GIF"}, std::string(count + 1, 'n')), expected);
}

// The table of a big directory cannot be had (as under ulimit -v): the
// search answers DOS's "not enough memory", which ends the scan before its
// first file, and says so on standard error only.
TEST_F(PlantedFailure, ASearchWithoutMemoryEndsTheScanWithAHint) {
  for (int i = 0; i < 300; ++i) drive.WriteFile("holiday-photo-" + std::to_string(1000 + i) + ".gif", svga);
  std::string output;
  HintsCapture();
  const std::string written = StandardErrorOf([&] {
    FailAllocationsOfAtLeast(4096);
    output = Run({"D:\\*.GIF"});
    StopFailingAllocations();
    ClosingHints();
  });
  EXPECT_EQ(output, kBanner);
  EXPECT_EQ(written, "");
  // One hint: the search ran out of memory, not that nothing matched.
  EXPECT_EQ(HintsCaptured(), "pruvo: not enough memory to search D:\\*.GIF; the search stops here\n");
  HintsStop();
}

TEST_F(PlantedFailure, AShortWriteBackIsADiskFullAndLeavesTheFile) {
  drive.WriteFile("A.GIF", svga);
  PlantFault(FaultPoint::Write, ENOSPC);  // the disk takes fewer bytes than asked
  EXPECT_EQ(Run({"D:\\*.GIF", "/U"}), kBanner + ErrorLine(61) + ReportLineText("A.GIF", "SVGA"));
  EXPECT_EQ(drive.ReadFile("A.GIF"), svga);
}

TEST_F(PlantedFailure, AFailedMoveLeavesTheBranchWithTheModeSet) {
  drive.MakeDir("EGA");
  drive.WriteFile("A.GIF", GifFile("GIF89a", 640, 350, 0x03));
  PlantFault(FaultPoint::Rename, ENOTDIR);  // path not found
  EXPECT_EQ(Run({"D:\\*.GIF", "/E:D:\\EGA\\"}), kBanner + ErrorLine(76) + ReportLineText("A.GIF", "EGA"));
  EXPECT_TRUE(drive.Exists("A.GIF"));
}

TEST_F(PlantedFailure, ANameFieldThatCannotBeMadeRepeatsThePreviousLine) {
  drive.WriteFile("A.GIF", svga);
  drive.WriteFile("B.GIF", GifFile("GIF89a", 320, 200, 0x07));
  // From the second pass's loop test on, texts of more than 14 bytes cannot
  // be made: its name field and template need 15.
  LimitTextStore(14, FaultPoint::KeyPoll, /*skip=*/1);
  EXPECT_EQ(Run({"D:\\*.GIF"}),
            kBanner + ReportLineText("A.GIF", "SVGA") + ErrorLine(14) + ReportLineText("A.GIF", "SVGA"));
}

TEST_F(PlantedFailure, AReplacementThatFailsForEverIsGivenUpWithTheFatalReport) {
  drive.WriteFile("A", GifFile("GIF89a", 1, 1, 0));
  drive.WriteFile("B", GifFile("GIF89a", 65535, 1, 0));
  setenv("PRUVO", "$X", 1);
  LimitTextStore(16, FaultPoint::Open);  // B's width makes an 18-byte line
  const std::string output = Run({"D:\\*"});
  std::string expected = kBanner + ReportLineText("A", "1");
  for (int attempt = 1; attempt < kRepeatedFailureBound; ++attempt) expected += ErrorLine(14);
  expected += "\r\nOut of string space in line 0 of module PRUVO1B  at address ";
  EXPECT_EQ(output.substr(0, expected.size()), expected);
  EXPECT_EQ(output.size(), expected.size() + 11);  // the location and CR LF
}

TEST_F(PlantedFailure, AFailedLoopTestStartsAPass) {
  drive.WriteFile("A.GIF", svga);
  PlantFault(FaultPoint::KeyPoll, 0, /*skip=*/1);
  // The search is over, but the failed test runs the pass it guards, on the
  // find record still in the buffer.
  EXPECT_EQ(Run({"D:\\*.GIF"}),
            kBanner + ReportLineText("A.GIF", "SVGA") + ErrorLine(14) + ReportLineText("A.GIF", "SVGA"));
}

TEST_F(PlantedFailure, AFailureInTheLastUsageLineEndsTheProgram) {
  LimitTextStore(44);  // line 22 has 45 characters
  const std::string output = Run({});
  const std::string tail = "GIF and 'Graphics Interchange Format' are trademarks (tm) of\r\n";
  ASSERT_GE(output.size(), tail.size() + ErrorLine(14).size());
  // Line 21 is too long as well; line 22's failure is the last thing printed.
  EXPECT_EQ(output.substr(output.size() - 2 * ErrorLine(14).size()), ErrorLine(14) + ErrorLine(14));
  EXPECT_NE(output.find("Filename is provided automatically.\r\n"), std::string::npos);
}

TEST_F(PlantedFailure, TheTrapIsInForceOnTheUsagePath) {
  PlantFault(FaultPoint::Clock, 0);
  LimitTextStore(44);
  // The first failure (the find buffer of 128 blanks) reaches the trap,
  // whose date cannot be made: the fatal report, before the banner.
  const std::string output = Run({});
  EXPECT_EQ(output.rfind("\r\nOut of string space in line 0 of module PRUVO1B  at address ", 0), 0u)
      << output;
}

}  // namespace
