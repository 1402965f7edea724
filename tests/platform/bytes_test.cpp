/*
 * Checks the 1-based string functions against literal results, including the arguments that must
 * raise an error and the failures of a text store that runs out. Errors arrive as RaisedError
 * exceptions, which one helper turns into plain numbers to compare. The store's limit and planted
 * fault are process-wide, so the test that sets them also clears them.
 */
#include "platform/base/bytes.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/base/run_time_error.h"
#include "platform/fault_seam_testing.h"

namespace {

// Gives 0 when nothing was raised, so an operation that wrongly succeeds fails the comparison too.
// It takes a plain function pointer, so the lambdas passed in cannot capture.
int RaisedNumber(void (*operation)()) {
  try {
    operation();
  } catch (const RaisedError& error) {
    return error.number;
  }
  return 0;
}

TEST(Bytes, PositionsCountFromOneAndMissesGiveZero) {
  EXPECT_EQ(Instr(1, "ABCABC", "C"), 3);
  // The search starts at position 4, but the result still counts from the start of the text.
  EXPECT_EQ(Instr(4, "ABCABC", "C"), 6);
  EXPECT_EQ(Instr(1, "ABC", "c"), 0);  // exact bytes: case matters
  EXPECT_EQ(Instr(1, "ABC", ""), 1);
  EXPECT_EQ(Instr(1, "", ""), 0);
  EXPECT_EQ(Instr(7, "ABC", "A"), 0);
  // The lengths are explicit because a plain literal would end at its NUL byte.
  EXPECT_EQ(Instr(1, Bytes("A\0B", 3), Bytes(1, '\0')), 2);
}

TEST(Bytes, SubstringsStopAtTheEndAndArePastItEmpty) {
  EXPECT_EQ(Mid("ABCDEF", 2, 3), "BCD");
  EXPECT_EQ(Mid("ABCDEF", 5, 10), "EF");
  EXPECT_EQ(Mid("ABC", 4, 1), "");
  EXPECT_EQ(Mid("ABC", 9), "");
  EXPECT_EQ(Mid("ABC", 2), "BC");
  EXPECT_EQ(Left("ABC", 0), "");
  EXPECT_EQ(Left("ABC", 5), "ABC");
  // The same substrings made in a text that held something else.
  for (const auto& [start, length, expected] :
       std::vector<std::tuple<int, int, Bytes>>{{2, 3, "BCD"}, {5, 10, "EF"}, {7, 1, ""}, {1, 0, ""}}) {
    // Longer than any expected result, so bytes that are not replaced would show.
    Bytes out = "left over from before";
    MidInto(out, "ABCDEF", start, length);
    EXPECT_EQ(out, expected) << start << "," << length;
  }
}

TEST(Bytes, ArgumentEdgesRaiseFive) {
  EXPECT_EQ(RaisedNumber([] { Instr(0, "ABC", "A"); }), kErrIllegalFunctionCall);
  EXPECT_EQ(RaisedNumber([] { Mid("ABC", 0, 1); }), kErrIllegalFunctionCall);
  EXPECT_EQ(RaisedNumber([] { Mid("ABC", 1, -1); }), kErrIllegalFunctionCall);
  EXPECT_EQ(RaisedNumber([] { Mid("ABC", 0); }), kErrIllegalFunctionCall);
  EXPECT_EQ(RaisedNumber([] {
              Bytes out;
              MidInto(out, "ABC", 1, -1);
            }),
            kErrIllegalFunctionCall);
  EXPECT_EQ(RaisedNumber([] { Left("ABC", -1); }), kErrIllegalFunctionCall);
  EXPECT_EQ(RaisedNumber([] { Repeat(-1, ' '); }), kErrIllegalFunctionCall);
}

TEST(Bytes, UpperCaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(UpperAscii("az AZ 09 \x81\xE9~"), "AZ AZ 09 \x81\xE9~");
}

TEST(Bytes, DecimalsHaveNoSignBlanksOrLeadingZeros) {
  EXPECT_EQ(UnsignedDecimal(0), "0");
  EXPECT_EQ(UnsignedDecimal(640), "640");
  EXPECT_EQ(UnsignedDecimal(65535), "65535");
}

TEST(Bytes, AnExhaustedTextStoreRaisesFourteen) {
  LimitTextStore(4);
  EXPECT_EQ(Concat("AB", "CD"), "ABCD");
  EXPECT_EQ(RaisedNumber([] { Concat("AB", "CDE"); }), kErrOutOfStringSpace);
  ClearFaults();
  // The fault spares one request, fails the next and is then spent, as the three calls below show.
  PlantFault(FaultPoint::TextStore, 0, 1, 1);
  EXPECT_EQ(Left("ABC", 1), "A");
  EXPECT_EQ(RaisedNumber([] { Left("ABC", 1); }), kErrOutOfStringSpace);
  EXPECT_EQ(Left("ABC", 2), "AB");
  ClearFaults();
}

}  // namespace
