/*
 * Calls the error trap directly with an error number and the unit that failed, then checks what
 * comes of it: the text on the console and the unit where the program resumes, or ProgramEnded
 * when it cannot go on. The trap also reads shared program state, such as PathPrefix and
 * CurrentName, which the tests set beforehand. The date and time texts of its error line and the
 * centred printing are tested on their own.
 */
#include "scan/error_trap.h"

#include <vector>

#include "platform/base/run_time_error.h"
#include "platform/console/console_testing.h"
#include "scan/center.h"
#include "scan/program_state.h"
#include "tests/scan/trap_fixture.h"

namespace {

TEST(DateAndTimeTexts, AsTheErrorLineShowsThem) {
  struct Case {
    DosDate date;
    DosTime time;
    Bytes text;
  };
  // The last time field counts hundredths and rounds to the nearest second, with carry:
  // 10:59:59.50 becomes 11:00:00, while .49 leaves 07:08:09 as it is.
  const std::vector<Case> cases = {
      {{1991, 3, 15}, {14, 5, 9, 30}, "03-15-1991 14:05:09"},
      {{2001, 1, 2}, {10, 59, 59, 50}, "01-02-2001 11:00:00"},
      {{1980, 12, 31}, {7, 8, 9, 49}, "12-31-1980 07:08:09"},
      // Rounded up to midnight: 24, and the date read before is not touched.
      {{1999, 12, 31}, {23, 59, 59, 60}, "12-31-1999 24:00:00"},
      {{2099, 6, 1}, {0, 0, 0, 0}, "06-01-2099 00:00:00"},
      // Outside DOS's years the host's year is written out.
      {{2126, 6, 1}, {0, 0, 59, 99}, "06-01-2126 00:01:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTextOf(c.date) + " " + TimeTextOf(c.time), c.text);
  }
}

using ErrorTrapTest = TrapFixture;

TEST_F(ErrorTrapTest, TheDatedLineHasTheLengthOfItsNumber) {
  struct Case {
    std::int16_t number;
    Bytes line;
  };
  const std::vector<Case> cases = {
      {53, "03-15-1991 14:05:09 Error 53 "},
      {5, "03-15-1991 14:05:09 Error 5 "},
      {255, "03-15-1991 14:05:09 Error 255 "},
  };
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorTrap(c.number, Unit::OpenFile), Unit::ReadHeader);
    // The trap must clear the number before the program resumes.
    EXPECT_EQ(ErrorNumber, 0);
    expected += c.line + "\r\n";
  }
  // The capture keeps growing over the calls, so the expected text is gathered over all the cases.
  EXPECT_EQ(ConsoleCaptured(), expected);
  EXPECT_EQ(Bytes("03-15-1991 14:05:09 Error 53 ").size(), 29u);
}

TEST_F(ErrorTrapTest, FiftyEightNamesTheFileWhereItStays) {
  PathPrefix = "C:\\PICS\\";
  CurrentName = "CAR.GIF";
  EXPECT_EQ(ErrorTrap(58, Unit::Low350Move), Unit::Low350Leave);
  PathPrefix = "";
  EXPECT_EQ(ErrorTrap(58, Unit::HighOtherMove), Unit::BuildNameField);
  EXPECT_EQ(ConsoleCaptured(), "Unable to move C:\\PICS\\CAR.GIF\r\nUnable to move CAR.GIF\r\n");
}

TEST_F(ErrorTrapTest, EachPieceOfTheMoveLineIsFittedOnItsOwn) {
  PathPrefix = "C:\\" + Bytes(66, 'D') + "\\";  // 70 characters: more than 65
  CurrentName = "CAR.GIF";
  ErrorTrap(58, Unit::Low350Move);
  // The first piece takes 15 columns, and 15 + 70 passes 80, so the path starts a new line. There
  // the name still fits: 70 + 7 = 77.
  EXPECT_EQ(ConsoleCaptured(), "Unable to move \r\n" + PathPrefix + "CAR.GIF\r\n");
  PathPrefix.clear();
  CurrentName.clear();
}

TEST_F(ErrorTrapTest, TheWrittenOrderDecidesWhereTheProgramResumes) {
  struct Case {
    Unit failed;
    Unit next;
  };
  const std::vector<Case> cases = {
      {Unit::TestTail, Unit::Usage1},        // a failed test runs its action
      {Unit::Usage22, Unit::EndAfterUsage},  // the last usage line ends it
      {Unit::LoopTest, Unit::ClearName},     // a failed loop test starts a pass
      {Unit::WriteHeader, Unit::CloseFile},
      {Unit::Low480Move, Unit::Low480Leave},  // a failed move leaves the branch
      {Unit::HighOtherMove, Unit::BuildNameField},
      {Unit::ReplaceX, Unit::FindAgainX},  // the search finds it again
      {Unit::ContinueSearch, Unit::BackToLoopTest},
      {Unit::ParamFindKey, Unit::ParamFindDelimiter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failed));
    EXPECT_EQ(ErrorTrap(5, c.failed), c.next);
  }
}

TEST_F(ErrorTrapTest, AFailureWhileTheTrapMakesItsDateEndsWithTheFatalReport) {
  // The trap needs the clock for its dated line, so this makes the trap itself fail, and that
  // second failure has no trap to go to.
  PlantFault(FaultPoint::Clock, 0);
  EXPECT_THROW(ErrorTrap(53, Unit::OpenFile), ProgramEnded);
  const std::string output = ConsoleCaptured();
  EXPECT_EQ(output.rfind("\r\nOut of string space in line 0 of module PRUVO1B  at address ", 0), 0u)
      << output;
  // The digits of the address are not compared; only the total length holds them to the form
  // 0000:0000.
  EXPECT_EQ(
      output.size(),
      std::string("\r\nOut of string space in line 0 of module PRUVO1B  at address 0000:0000\r\n").size());
}

TEST_F(ErrorTrapTest, TheFailedHandBackOfGetParamHasNoUnitToResume) {
  EXPECT_THROW(ErrorTrap(14, Unit::ParamHandBack), ProgramEnded);
  const std::string output = ConsoleCaptured();
  EXPECT_EQ(
      output.rfind("03-15-1991 14:05:09 Error 14 \r\n\r\nNo line number in module PRUVO1B  at address ", 0),
      0u)
      << output;
}

TEST_F(ErrorTrapTest, AUnitThatFailsWithFourteenForEverIsGivenUp) {
  // The failure numbered kRepeatedFailureBound is the one that gives up; the ones before it still
  // resume.
  for (int attempt = 1; attempt < kRepeatedFailureBound; ++attempt) {
    ASSERT_EQ(ErrorTrap(14, Unit::ReplaceV), Unit::FindAgainV);
  }
  EXPECT_THROW(ErrorTrap(14, Unit::ReplaceV), ProgramEnded);
  // A unit that completes in between starts its count again.
  InstallTrap();
  // Runs well past the bound, which would throw if completions did not reset the count. At most
  // 100 failures come between two resets, so the test relies on kRepeatedFailureBound being above
  // 100.
  for (int attempt = 1; attempt < 2 * kRepeatedFailureBound; ++attempt) {
    ASSERT_EQ(ErrorTrap(14, Unit::ReplaceV), Unit::FindAgainV);
    if (attempt % 100 == 0) UnitCompleted(Unit::ReplaceV);
  }
}

TEST_F(ErrorTrapTest, PrintCenteredCentresAboutColumnForty) {
  // The expected indents fit 39 less half the length, rounded down: 39 for an empty text, 0 for 79
  // characters. With 80 it would be -1, hence the illegal function call.
  PrintCentered("");
  PrintCentered(Bytes(79, 'x'));
  EXPECT_EQ(ConsoleCaptured(), Bytes(39, ' ') + "\r\n" + Bytes(79, 'x') + "\r\n");
  try {
    PrintCentered(Bytes(80, 'x'));
    FAIL() << "no error raised";
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.number, kErrIllegalFunctionCall);
  }
  // Unchanged from before, so the error came before anything was printed.
  EXPECT_EQ(ConsoleCaptured(), Bytes(39, ' ') + "\r\n" + Bytes(79, 'x') + "\r\n");
}

}  // namespace
