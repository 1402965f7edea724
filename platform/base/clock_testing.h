// For tests only: a clock that stands still, and a hook on every reading.
#pragma once

#include "platform/base/clock.h"

// Every later GetDate and GetTime answers these values, until ClearClock.
void SetClock(const DosDate& date, const DosTime& time);
void ClearClock();

// `hook` (when not null) runs at each later reading of the clock, before the
// time is read: it may raise a run-time error in the reading's place.
void BeforeEachClockReading(void (*hook)());
