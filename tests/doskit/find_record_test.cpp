// The decoders on hand-made buffers; find_record_files_test.cpp has them
// on find records that a real search wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "doskit/doskit.h"
#include "platform/base/run_time_error.h"
#include "tests/support/error_of.h"

namespace {

// A blank 128-byte transfer area with `bytes` placed from `offset` (from 0).
Bytes BufferWith(std::size_t offset, std::initializer_list<unsigned char> bytes) {
  // `offset` moves on with each byte, so the bytes land side by side and the rest stays blank. The
  // caller must keep them within the 128.
  Bytes buffer(128, ' ');
  for (const unsigned char byte : bytes) buffer[offset++] = static_cast<char>(byte);
  return buffer;
}

// Puts the low byte first, the order the decoders read: 0xBF7D is stored as 7D, then BF.
Bytes WithWord(std::size_t offset, std::uint16_t word) {
  return BufferWith(offset, {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)});
}

TEST(DtaTime, SplitsTheTimeWordAtPositions23And24) {
  struct Row {
    std::uint16_t word;
    std::int16_t hour, minute, twoSeconds;
  };
  // The hour takes the top five bits, the minute the next six and the halved seconds the low five.
  // The first row is 47104 + 1888 + 29 = 49021.
  const Row rows[] = {
      {(23 << 11) | (59 << 5) | 29, 23, 59, 29},  // 23:59:58: the seconds stay halved
      {16 << 11, 16, 0, 0},                       // 8000h: the word is unsigned
      {0x0000, 0, 0, 0},
      {0xFFFF, 31, 63, 31},  // bits beyond the ranges are handed back as they stand
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.word);
    std::int16_t hour = -7, minute = -7, twoSeconds = -7;
    // Offset 22 counts from 0 and so is position 23 of the test's name, which counts from 1.
    DtaTime(WithWord(22, row.word), hour, minute, twoSeconds);
    EXPECT_EQ(hour, row.hour);
    EXPECT_EQ(minute, row.minute);
    EXPECT_EQ(twoSeconds, row.twoSeconds);
  }
}

TEST(DtaDate, SplitsTheDateWordAtPositions25And26) {
  struct Row {
    std::uint16_t word;
    std::int16_t year, month, day;
  };
  // The year is the top seven bits added to 1980: 0xFE00 gives 127, hence 2107, and 44 gives 2024.
  // An all-zero word yields month 0 and day 0, as the decoder does not force them into the
  // calendar's range.
  const Row rows[] = {
      {(0 << 9) | (1 << 5) | 1, 1980, 1, 1},
      {0xFE00 | (12 << 5) | 31, 2107, 12, 31},  // all year bits set
      {(44 << 9) | (2 << 5) | 29, 2024, 2, 29},
      {0x0000, 1980, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.word);
    std::int16_t year = -7, month = -7, day = -7;
    DtaDate(WithWord(24, row.word), year, month, day);
    EXPECT_EQ(year, row.year);
    EXPECT_EQ(month, row.month);
    EXPECT_EQ(day, row.day);
  }
}

TEST(DtaDate, ReadsOnlyItsOwnWord) {
  // The time word and the size around the date must not leak into it.
  Bytes buffer(128, '\xFF');
  // The word is 0x0021: year bits 0, month 1, day 1. With every other byte at 0xFF, a read one
  // byte off would change the result.
  buffer[24] = 0x21;
  buffer[25] = 0x00;
  std::int16_t year = 0, month = 0, day = 0;
  DtaDate(buffer, year, month, day);
  EXPECT_EQ(year, 1980);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 1);
}

TEST(DtaSize, ReadsFourBytesLeastSignificantFirst) {
  struct Row {
    unsigned char b0, b1, b2, b3;
    std::int32_t size;
  };
  // The first row is 0x001E8480, which is 2,000,000. A top byte of 0x80 or more makes the signed
  // result negative. The lowest value is written as a subtraction because 2147483648 does not fit
  // a 32-bit int.
  const Row rows[] = {
      {0x80, 0x84, 0x1E, 0x00, 2'000'000},
      {0x00, 0x00, 0x00, 0x00, 0},
      {0x0B, 0x00, 0x00, 0x00, 11},
      {0xFF, 0xFF, 0xFF, 0x7F, 2'147'483'647},
      {0x00, 0x00, 0x00, 0x80, -2'147'483'647 - 1},
      {0xFF, 0xFF, 0xFF, 0xFF, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    std::int32_t size = 12345;
    DtaSize(BufferWith(26, {row.b0, row.b1, row.b2, row.b3}), size);
    EXPECT_EQ(size, row.size);
  }
}

TEST(Decoders, RaiseFiveBeforeAnyOutputForAShortBuffer) {
  // Each decoder needs the buffer only up to the end of its own field: 24 bytes for the time, 26
  // for the date, 30 for the size. At length 24 the time therefore decodes while the other two
  // still raise and leave their outputs at -7.
  for (std::size_t length = 0; length <= 30; ++length) {
    SCOPED_TRACE(length);
    const Bytes buffer(length, '\x21');
    std::int16_t a = -7, b = -7, c = -7;
    EXPECT_EQ(ErrorOf([&] { DtaDate(buffer, a, b, c); }), length < 26 ? kErrIllegalFunctionCall : 0);
    if (length < 26) {
      EXPECT_EQ(a, -7);
      EXPECT_EQ(b, -7);
      EXPECT_EQ(c, -7);
    }
    a = b = c = -7;
    EXPECT_EQ(ErrorOf([&] { DtaTime(buffer, a, b, c); }), length < 24 ? kErrIllegalFunctionCall : 0);
    if (length < 24) {
      EXPECT_EQ(a, -7);
      EXPECT_EQ(b, -7);
      EXPECT_EQ(c, -7);
    }
    std::int32_t size = -7;
    EXPECT_EQ(ErrorOf([&] { DtaSize(buffer, size); }), length < 30 ? kErrIllegalFunctionCall : 0);
    if (length < 30) {
      EXPECT_EQ(size, -7);
    }
  }
}

// Thirty bytes is the shortest buffer that all three decoders accept. The comparison covers the
// whole of InRegs, so a change to any register in it fails the test.
TEST(Decoders, NeedNoDosCallAndSetNoRegister) {
  const DosRegisters before = InRegs;
  const Bytes buffer(30, '\0');
  std::int16_t a = 0, b = 0, c = 0;
  std::int32_t size = 0;
  DtaDate(buffer, a, b, c);
  DtaTime(buffer, a, b, c);
  DtaSize(buffer, size);
  EXPECT_EQ(0, std::memcmp(&before, &InRegs, sizeof before));
}

}  // namespace
