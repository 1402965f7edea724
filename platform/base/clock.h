// Local date and time, as DOS gives them (INT 21h functions 2Ah and 2Ch).
#pragma once

#include <cstdint>

struct DosDate {
  std::int16_t year;   // 1980 to 2099 on DOS; the host's year here
  std::int16_t month;  // 1 to 12
  std::int16_t day;    // 1 to 31
};

struct DosTime {
  std::int16_t hour;        // 0 to 23
  std::int16_t minute;      // 0 to 59
  std::int16_t second;      // 0 to 59
  std::int16_t hundredths;  // 0 to 99
};

// Local civil time of a moment.
struct LocalCalendar {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;  // 0 to 60
};

// The local civil time of `seconds` since 1970; false when the host cannot
// represent it.
bool LocalCalendarOf(std::int64_t seconds, LocalCalendar& calendar);

// One request each: the date and the time are read separately.
DosDate GetDate();
DosTime GetTime();

// Where GetDate and GetTime read the time. The program reads the host's
// clock; only the clock's testing library (clock_testing.h), which the
// program does not link, puts another source in its place.
struct LocalNow {
  LocalCalendar calendar;
  long microseconds;
};

// The host's clock, now.
LocalNow HostLocalNow();

// The source in use; HostLocalNow in the program.
extern LocalNow (*ClockSource)();
