/*
 * Checks how LeadingNumber turns the start of a text into a signed 16-bit number. Tables of texts
 * and expected values cover plain decimals, rounding, exponents and radix prefixes; further tests
 * cover values that must raise overflow and very long digit runs. Reading stops at the first
 * character that cannot continue the number, and a text with no number at its start gives 0.
 */
#include "doskit/leading_number.h"

#include <gtest/gtest.h>

#include "platform/base/run_time_error.h"

namespace {

struct NumberCase {
  const char* text;
  std::int16_t value;
};

TEST(LeadingNumber, ReadsDecimalTextFromTheFirstCharacter) {
  // The fraction is read before rounding, so .6 gives 1 and 12.7 gives 13. A second point ends the
  // number: 1.2.3 is read as 1.2 and gives 1. The range applies after rounding, so -32768.4 still
  // fits.
  const NumberCase cases[] = {
      {"123.GIF", 123},
      {"PIC1.GIF", 0},
      {"7.GIF", 7},
      {"12.GIF", 12},
      {"README.TXT", 0},
      {"0.GIF", 0},
      {"007.GIF", 7},
      {"-12.GIF", -12},
      {"+12.GIF", 12},
      {"-", 0},
      {".", 0},
      {"", 0},
      {"-.GIF", 0},
      {".6", 1},
      {"-.6", -1},
      {"12.7", 13},
      {"1.2.3", 1},
      {"12 3", 12},
      {"12%.GIF", 12},
      {"12&.GIF", 12},
      {"12!.GIF", 12},
      {"12#.GIF", 12},
      {"32767.GIF", 32767},
      {"-32768.GIF", -32768},
      {"00000032767", 32767},
      {"-32768.4", -32768},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LeadingNumber(row.text), row.value);
  }
}

TEST(LeadingNumber, RoundsHalfToEvenExactly) {
  // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4. Any later non-zero digit
  // breaks the tie, even one beyond the precision of a double, as in the last row, so the digits
  // must be judged exactly.
  const NumberCase cases[] = {
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"-3.5", -4},
      {"0.5", 0},
      {"1.5", 2},
      {"-0.5", 0},
      {".5", 0},
      {"2.50000001", 3},
      {"2.49999999", 2},
      {"2.500", 2},
      {"2.501", 3},
      {"-32768.5", -32768},
      {"32766.5", 32766},
      {"0.05", 0},
      {"0.0000000005", 0},
      {"4.5000000000000000000000000000001", 5},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LeadingNumber(row.text), row.value);
  }
}

TEST(LeadingNumber, ReadsExponentsAsTheNumericConversionDoes) {
  // E and D both start an exponent, and one without digits counts as 0. Rounding comes after
  // scaling: 15E-1 is 1.5 and gives 2, 25E-1 is 2.5 and also gives 2. A zero stays 0 however large
  // its exponent.
  const NumberCase cases[] = {
      {"1E3.GIF", 1000},
      {"1D3.GIF", 1000},
      {"1e3", 1000},
      {"1E", 1},
      {"1E+", 1},
      {"1E-", 1},
      {"1E+2", 100},
      {"15E-1", 2},
      {"25E-1", 2},
      {"5E-1", 0},
      {"1.5E3", 1500},
      {"1E3.5", 1000},
      {"0E99999", 0},
      {"1E-99999", 0},
      {"-1E4", -10000},
      {"E5", 0},
      {"1E-999999999999999999999999", 0},
      {"3276.7E1", 32767},
      {"12345E-2", 123},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LeadingNumber(row.text), row.value);
  }
}

TEST(LeadingNumber, ReadsRadixPrefixesAsSixteenBitWords) {
  // &H reads hexadecimal, &O or a bare & octal, and the 16 bits are then taken as signed, so
  // &H8000 is -32768. Reading stops at a digit outside the radix: &O78 gives 7. A sign before the
  // prefix gives 0.
  const NumberCase cases[] = {
      {"&HFFFF", -1}, {"&H7FFF", 32767}, {"&H8000", -32768}, {"&H1A.GIF", 26}, {"&hff", 255}, {"&O17", 15},
      {"&17", 15},    {"&o177777", -1},  {"&H", 0},          {"&O", 0},        {"&", 0},      {"&8", 0},
      {"&HG", 0},     {"&O78", 7},       {"&H0000FFFF", -1}, {"-&H1", 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LeadingNumber(row.text), row.value);
  }
}

TEST(LeadingNumber, RaisesOverflowForValuesOutsideSixteenBits) {
  // Some texts leave the range only by rounding: 32767.5 goes to the even 32768. Others show that
  // the scaled value counts, as 400000E-1 is 40000. Radix values must fit 16 bits, so &H10000 is
  // already too large.
  const char* const texts[] = {
      "40000.GIF",    "32768",    "-32769",   "32767.5",  "-32768.6",
      "99999999.GIF", "12345678", "1E5",      "1E99999",  "1E999999999999999999",
      "400000E-1",    "&H10000",  "&O200000", "&1777777", "&HFFFFFFFFFFFFFFFFFFFFF",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    try {
      LeadingNumber(text);
      ADD_FAILURE() << "no error raised";
    } catch (const RaisedError& error) {
      EXPECT_EQ(error.number, kErrOverflow);
    }
  }
}

TEST(LeadingNumber, HandlesVeryLongDigitRuns) {
  EXPECT_EQ(LeadingNumber("0." + Bytes(100000, '0') + "1"), 0);
  EXPECT_EQ(LeadingNumber("2." + Bytes(100000, '0')), 2);
  EXPECT_EQ(LeadingNumber("2.5" + Bytes(100000, '0') + "1"), 3);
  EXPECT_EQ(LeadingNumber(Bytes(100000, '0') + "17"), 17);
  // The exponent cancels the hundred thousand zeros, so the result is 1 although the digits alone
  // would overflow.
  EXPECT_EQ(LeadingNumber("1" + Bytes(100000, '0') + "E-100000"), 1);
  EXPECT_THROW(LeadingNumber(Bytes(100000, '9')), RaisedError);
}

}  // namespace
