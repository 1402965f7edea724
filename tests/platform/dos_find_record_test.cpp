// The find record's fields and the DOS stamp of a modification time.
#include "platform/dosfs/dos_find_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/file_times.h"

namespace {

// The date packs years since 1980, month and day as 7, 4 and 5 bits; the time packs hours, minutes
// and half seconds as 5, 6 and 5 bits. An odd second is therefore rounded down: 14:05:09 stores 4
// and reads back as 14:05:08.
TEST(DosStampOf, LocalTimeInDosFormatClampedTo1980To2107) {
  struct Case {
    const char* what;
    std::int64_t seconds;
    std::uint16_t date;
    std::uint16_t time;
  };
  // Out-of-range moments take the nearest end, date and time together: 0x0021 with 0 is 1980-01-01
  // 00:00:00, and 0xFF9F with 0xBF7D is 2107-12-31 23:59:58. LocalSeconds keeps the expected
  // values independent of the host's time zone.
  const std::vector<Case> cases = {
      {"first moment", LocalSeconds(1980, 1, 1, 0, 0, 0), 0x0021, 0x0000},
      {"15 March 1991 14:05:09", LocalSeconds(1991, 3, 15, 14, 5, 9), (11 << 9) | (3 << 5) | 15,
       (14 << 11) | (5 << 5) | 4},
      {"23:59:58", LocalSeconds(2024, 12, 31, 23, 59, 58), (44 << 9) | (12 << 5) | 31, 0xBF7D},
      {"16:00:00", LocalSeconds(2000, 1, 1, 16, 0, 0), (20 << 9) | (1 << 5) | 1, 16 << 11},
      {"last day", LocalSeconds(2107, 12, 31, 12, 0, 1), 0xFF9F, 12 << 11},
      {"before 1980", LocalSeconds(1979, 12, 31, 23, 59, 59), 0x0021, 0x0000},
      {"the epoch", 0, 0x0021, 0x0000},
      {"before the epoch", -1000000000, 0x0021, 0x0000},
      {"after 2107", LocalSeconds(2108, 1, 1, 0, 0, 0), 0xFF9F, 0xBF7D},
      {"far after", 1ll << 50, 0xFF9F, 0xBF7D},
      {"far before", -(1ll << 50), 0x0021, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DosStamp stamp = DosStampOf(c.seconds);
    EXPECT_EQ(stamp.date, c.date);
    EXPECT_EQ(stamp.time, c.time);
  }
}

TEST(WriteFindRecord, FieldsAtTheirOffsetsAndNothingElseWritten) {
  // The EE filler makes a byte that was written by mistake stand out from one left alone.
  std::string record(128, '\xEE');
  FoundEntry found;
  found.attribute = 0x21;
  found.modifiedSeconds = LocalSeconds(1991, 3, 15, 14, 5, 9);
  found.size = 2000000;
  found.dosName = "ABCDEFGH.GIF";
  WriteFindRecord(record.data(), found);
  EXPECT_EQ(record.substr(0, 21), std::string(21, '\xEE')) << "the search state is not this function's";
  EXPECT_EQ(record[21], '\x21');
  // Words are stored low byte first: the time 0x70A4 appears as A4 70. The explicit lengths here
  // and below keep zero bytes, at which a plain literal would end.
  EXPECT_EQ(record.substr(22, 2), std::string("\xA4\x70", 2));  // 14:05:08
  EXPECT_EQ(record.substr(24, 2), std::string("\x6F\x16", 2));  // 1991-03-15
  EXPECT_EQ(record.substr(26, 4), std::string("\x80\x84\x1E\x00", 4));
  // Twelve characters are the longest 8.3 name; with its terminating zero it fills all 13 bytes,
  // up to offset 43.
  EXPECT_EQ(record.substr(30, 13), std::string("ABCDEFGH.GIF\0", 13));
  EXPECT_EQ(record.substr(43), std::string(85, '\xEE'));

  // The record still holds the longer name, so the zero after "A" has to be written anew;
  // otherwise the old name's tail would show.
  found.dosName = "A";
  // Too large for a signed 32-bit field. Keeping just the low 32 bits would give a believable but
  // false 705032704, hence the clamp.
  found.size = 5000000000;
  WriteFindRecord(record.data(), found);
  EXPECT_EQ(record.substr(26, 4), std::string("\xFF\xFF\xFF\x7F", 4)) << "clamped to 7FFFFFFFh";
  EXPECT_EQ(record.substr(30, 2), std::string("A\0", 2));
}

}  // namespace
