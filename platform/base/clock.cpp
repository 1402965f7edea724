/*
 * Turns the host's time into DOS date and time records. GetDate and GetTime each call through
 * ClockSource, so two calls may fall on either side of midnight, and replacing that pointer
 * changes both.
 */
#include "platform/base/clock.h"

#include <sys/time.h>

#include <ctime>

#include "platform/base/run_time_error.h"

LocalNow HostLocalNow() {
  timeval now{};
  gettimeofday(&now, nullptr);
  LocalNow local{};
  LocalCalendarOf(now.tv_sec, local.calendar);
  local.microseconds = now.tv_usec;
  return local;
}

LocalNow (*ClockSource)() = HostLocalNow;

// On failure `calendar` is left untouched, so HostLocalNow then keeps its zeros.
bool LocalCalendarOf(std::int64_t seconds, LocalCalendar& calendar) {
  const auto moment = static_cast<time_t>(seconds);
  // Catches a `time_t` too narrow for the value, which would otherwise give another moment.
  if (static_cast<std::int64_t>(moment) != seconds) return false;
  std::tm fields{};
  if (localtime_r(&moment, &fields) == nullptr) return false;
  calendar.year = fields.tm_year + 1900;
  calendar.month = fields.tm_mon + 1;
  calendar.day = fields.tm_mday;
  calendar.hour = fields.tm_hour;
  calendar.minute = fields.tm_min;
  calendar.second = fields.tm_sec;
  return true;
}

DosDate GetDate() {
  const LocalNow now = ClockSource();
  return DosDate{static_cast<std::int16_t>(now.calendar.year), static_cast<std::int16_t>(now.calendar.month),
                 static_cast<std::int16_t>(now.calendar.day)};
}

DosTime GetTime() {
  const LocalNow now = ClockSource();
  // A leap second shows as 59, as DOS has no 60.
  const int second = now.calendar.second > 59 ? 59 : now.calendar.second;
  // Cut, not rounded: 999999 microseconds give 99 hundredths, never 100.
  return DosTime{static_cast<std::int16_t>(now.calendar.hour), static_cast<std::int16_t>(now.calendar.minute),
                 static_cast<std::int16_t>(second), static_cast<std::int16_t>(now.microseconds / 10000)};
}
