// The decoders on find records that a real search wrote for files whose
// modification times were set on the host, in local time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "doskit/doskit.h"
#include "tests/doskit/mapped_drive.h"
#include "tests/support/file_times.h"

namespace {

class FindRecordFilesTest : public MappedDriveTest {
 protected:
  // Writes `name` with `size` bytes, stamped with the local date and time given.
  void StampedFile(const std::string& name, std::size_t size, int year, int month, int day, int hour,
                   int minute, int second) {
    drive.WriteFile(name, std::string(size, 'x'));
    SetModified(drive.At(name), LocalSeconds(year, month, day, hour, minute, second));
  }

  // Finds `name` on D: into `buffer`, made the transfer area.
  static Bytes FindRecordOf(CallerBuffer& buffer, const std::string& name) {
    buffer.MakeTransferArea();
    std::int16_t result = -1;
    const std::int16_t attribute = 0;
    FindFirst(result, "D:\\" + name + std::string(1, '\0'), attribute);
    EXPECT_EQ(result, 0);
    return buffer.bytes;
  }
};

TEST_F(FindRecordFilesTest, DecodesTheStampAndSizeOfRealFiles) {
  struct Row {
    const char* name;
    std::size_t size;
    int year, month, day, hour, minute, second;
    std::int16_t twoSeconds;
  };
  const Row rows[] = {
      {"LATE.GIF", 11, 2023, 12, 31, 23, 59, 58, 29}, {"FOUR.GIF", 0, 2001, 6, 15, 16, 0, 0, 0},
      {"EPOCH.GIF", 1, 1980, 1, 1, 0, 0, 0, 0},       {"LAST.GIF", 2'000'000, 2107, 12, 31, 12, 30, 10, 5},
      {"ODD.GIF", 300, 2024, 2, 29, 7, 8, 9, 4},  // odd seconds are stored halved, rounded down
  };
  CallerBuffer buffer;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    StampedFile(row.name, row.size, row.year, row.month, row.day, row.hour, row.minute, row.second);
    const Bytes record = FindRecordOf(buffer, row.name);
    std::int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, twoSeconds = 0;
    std::int32_t size = -1;
    DtaDate(record, year, month, day);
    DtaTime(record, hour, minute, twoSeconds);
    DtaSize(record, size);
    EXPECT_EQ(year, row.year);
    EXPECT_EQ(month, row.month);
    EXPECT_EQ(day, row.day);
    EXPECT_EQ(hour, row.hour);
    EXPECT_EQ(minute, row.minute);
    EXPECT_EQ(twoSeconds, row.twoSeconds);
    EXPECT_EQ(size, static_cast<std::int32_t>(row.size));
  }
}

}  // namespace
