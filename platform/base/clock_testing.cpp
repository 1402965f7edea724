/*
 * Puts TestSource behind ClockSource, where it runs the hook and then answers the fixed time or
 * the host's.
 */
#include "platform/base/clock_testing.h"

namespace {

bool fixed = false;
LocalNow fixedNow{};
void (*beforeReading)() = nullptr;

LocalNow TestSource() {
  if (beforeReading != nullptr) beforeReading();
  return fixed ? fixedNow : HostLocalNow();
}

}  // namespace

void SetClock(const DosDate& date, const DosTime& time) {
  fixedNow.calendar = LocalCalendar{date.year, date.month, date.day, time.hour, time.minute, time.second};
  fixedNow.microseconds = time.hundredths * 10000L;
  fixed = true;
  ClockSource = TestSource;
}

// TestSource stays installed, so a hook goes on running while the host's time is answered.
void ClearClock() { fixed = false; }

void BeforeEachClockReading(void (*hook)()) {
  beforeReading = hook;
  ClockSource = TestSource;
}
