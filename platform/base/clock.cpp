#include "platform/base/clock.h"

#include <sys/time.h>

#include <ctime>
#include <optional>

#include "platform/base/fault_seam.h"
#include "platform/base/run_time_error.h"

namespace {

std::optional<DosDate> fixedDate;
std::optional<DosTime> fixedTime;

struct LocalNow {
  std::tm fields;
  long microseconds;
};

LocalNow ReadHostClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  LocalNow local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local.fields);
  local.microseconds = now.tv_usec;
  return local;
}

}  // namespace

DosDate GetDate() {
  // A planted clock fault stands for the store running out while the
  // caller makes its date text.
  if (FaultPlanted(FaultPoint::Clock)) RaiseError(kErrOutOfStringSpace);
  if (fixedDate) return *fixedDate;
  const LocalNow now = ReadHostClock();
  return DosDate{static_cast<std::int16_t>(now.fields.tm_year + 1900),
                 static_cast<std::int16_t>(now.fields.tm_mon + 1),
                 static_cast<std::int16_t>(now.fields.tm_mday)};
}

DosTime GetTime() {
  if (FaultPlanted(FaultPoint::Clock)) RaiseError(kErrOutOfStringSpace);
  if (fixedTime) return *fixedTime;
  const LocalNow now = ReadHostClock();
  // A leap second shows as 59, as DOS has no 60.
  const int second = now.fields.tm_sec > 59 ? 59 : now.fields.tm_sec;
  return DosTime{static_cast<std::int16_t>(now.fields.tm_hour),
                 static_cast<std::int16_t>(now.fields.tm_min), static_cast<std::int16_t>(second),
                 static_cast<std::int16_t>(now.microseconds / 10000)};
}

void SetClock(const DosDate& date, const DosTime& time) {
  fixedDate = date;
  fixedTime = time;
}

void ClearClock() {
  fixedDate.reset();
  fixedTime.reset();
}
