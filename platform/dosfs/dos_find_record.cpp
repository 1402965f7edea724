#include "platform/dosfs/dos_find_record.h"

#include <cstring>

#include "platform/base/clock.h"

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;
constexpr std::int64_t kLargestSize = 0x7FFFFFFF;

constexpr DosStamp kEarliest{0, (1 << 5) | 1};
constexpr DosStamp kLatest{(23 << 11) | (59 << 5) | 29, ((kLastYear - kFirstYear) << 9) | (12 << 5) | 31};

void PutWord(char* at, std::uint16_t value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>(value >> 8);
}

// Every time zone's offset, and every change of it, falls on a quarter of
// an hour, so within a quarter hour of UTC the local time only counts on:
// the calendar of the quarter's start serves every moment in it. Files of
// one directory often share a quarter hour, and the host's conversion is
// the dearest part of a find record.
constexpr std::int64_t kQuarterHour = 900;

struct Quarter {
  bool valid = false;
  std::int64_t start = 0;
  LocalCalendar calendar;
};

Quarter lastQuarter;

bool CalendarOf(std::int64_t seconds, LocalCalendar& calendar) {
  const std::int64_t start = seconds - ((seconds % kQuarterHour) + kQuarterHour) % kQuarterHour;
  if (!lastQuarter.valid || lastQuarter.start != start) {
    Quarter quarter;
    if (!LocalCalendarOf(start, quarter.calendar) || quarter.calendar.second != 0 ||
        quarter.calendar.minute % 15 != 0) {
      return LocalCalendarOf(seconds, calendar);
    }
    quarter.valid = true;
    quarter.start = start;
    lastQuarter = quarter;
  }
  const auto into = static_cast<int>(seconds - start);
  calendar = lastQuarter.calendar;
  calendar.minute += into / 60;
  calendar.second = into % 60;
  return true;
}

}  // namespace

DosStamp DosStampOf(std::int64_t seconds) {
  LocalCalendar calendar;
  if (!CalendarOf(seconds, calendar)) return seconds < 0 ? kEarliest : kLatest;
  if (calendar.year < kFirstYear) return kEarliest;
  if (calendar.year > kLastYear) return kLatest;
  // A leap second shows as 59, as DOS has no 60.
  const int second = calendar.second > 59 ? 59 : calendar.second;
  DosStamp stamp;
  stamp.time = static_cast<std::uint16_t>(calendar.hour << 11 | calendar.minute << 5 | second / 2);
  stamp.date =
      static_cast<std::uint16_t>((calendar.year - kFirstYear) << 9 | calendar.month << 5 | calendar.day);
  return stamp;
}

void WriteFindRecord(char* record, const FoundEntry& found) {
  const DosStamp stamp = DosStampOf(found.modifiedSeconds);
  const std::int64_t clamped = found.size < 0 ? 0 : (found.size > kLargestSize ? kLargestSize : found.size);
  const auto size = static_cast<std::uint32_t>(clamped);
  record[21] = static_cast<char>(found.attribute);
  PutWord(record + 22, stamp.time);
  PutWord(record + 24, stamp.date);
  PutWord(record + 26, static_cast<std::uint16_t>(size & 0xFFFF));
  PutWord(record + 28, static_cast<std::uint16_t>(size >> 16));
  const std::size_t length = found.dosName.size() < 12 ? found.dosName.size() : 12;
  std::memcpy(record + 30, found.dosName.data(), length);
  record[30 + length] = '\0';
}
