/*
 * Checks what GetParam cuts out of a text between a key and a delimiter, and which run-time errors
 * it reports while doing so. The fixture's fixed clock lets a report be compared whole, time
 * included, and its trap lets a call that raised still come back with a result.
 */
#include "scan/get_param.h"

#include <vector>

#include "platform/console/console_testing.h"
#include "tests/scan/trap_fixture.h"

namespace {

using GetParamTest = TrapFixture;

TEST_F(GetParamTest, CutsTheTextAfterTheKeyUpToTheDelimiter) {
  struct Case {
    Bytes source;
    Bytes key;
    Bytes result;
  };
  const std::vector<Case> cases = {
      {"ABC", "", "ABC"},          {" ABC", "", ""},
      {"X /E:", "/E:", ""},        {"X /E:Y", "/E:", "Y"},
      {"X /E:Y Z", "/E:", "Y"},    {"X /E: C:\\EGA\\", "/E:", ""},
      {"X /E:A /E:B", "/E:", "A"}, {"*.GIF\t/U", "", "*.GIF\t/U"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " key " + c.key);
    EXPECT_EQ(GetParam(c.source, c.key, " "), c.result);
  }
  EXPECT_EQ(ConsoleCaptured(), "") << "no case may raise";
}

TEST_F(GetParamTest, AMissingKeyIsReportedAndGetParamGoesOnToAnEmptyResult) {
  // The delimiter search would start at 0, and the cut then gets a negative
  // length: two reports, then the empty text it never set.
  EXPECT_EQ(GetParam("X", "/E:", " "), "");
  EXPECT_EQ(ConsoleCaptured(),
            "03-15-1991 14:05:09 Error 5 \r\n"
            "03-15-1991 14:05:09 Error 5 \r\n");
}

TEST_F(GetParamTest, AKeyHoldingTheDelimiterGivesANegativeLengthAndFive) {
  // The first delimiter stands at position 2, inside the key, but the text after the key starts
  // only at position 4, so the cut fails once and the result stays empty.
  EXPECT_EQ(GetParam("A B C", "A B", " "), "");
  EXPECT_EQ(ConsoleCaptured(), "03-15-1991 14:05:09 Error 5 \r\n");
}

}  // namespace
