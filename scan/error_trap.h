// The error trap of PRUVO1B: every failure of the program is reported here.
//
// A failing operation raises a numbered error (RaiseError); the runner of the
// units catches it and hands it to ErrorTrap with the unit that failed. The
// trap prints one line, "Unable to move " with the file's path for 58 and a
// dated error line for every other number, and gives back the unit that
// follows the failed one in the written order. An error raised while the trap
// makes its line, and the failed resumption after GetParam's hand-back, end
// the program with the fatal report.
#pragma once

#include <cstdint>

#include "platform/base/bytes.h"
#include "platform/base/clock.h"
#include "scan/units.h"

// The number of the error being handled; 0 whenever the trap is not running.
extern std::int16_t ErrorNumber;

// How many times one unit may fail with error 14 without ever completing
// before the program gives up on it with the fatal report. Only an exhausted
// store for texts makes a unit fail again on every attempt.
inline constexpr int kRepeatedFailureBound = 1000;

// Makes ErrorTrap the handler of every later failure.
void InstallTrap();

// Reports error `number` raised in `failurePoint` and gives the unit to
// resume with. Never returns for the two cases of the fatal report.
Unit ErrorTrap(std::int16_t number, Unit failurePoint);

// For a runner of units, inside its catch (...): hands the failure being
// handled to ErrorTrap, an exhausted store (std::bad_alloc) as error 14, and
// gives the unit to resume with; anything else (the program's end) goes on
// unwinding.
Unit TrapFailure(Unit failurePoint);

// True once some unit has failed with error 14 since the trap was installed:
// until then no count of repeated failures needs clearing.
extern bool RepeatedFailuresCounted;

void ClearRepeatedFailures(Unit unit);

// Tells the trap that `unit` ran to its end, which clears its count of
// repeated failures.
inline void UnitCompleted(Unit unit) {
  if (RepeatedFailuresCounted) ClearRepeatedFailures(unit);
}

// The error line's date, MM-DD-YYYY, and time, HH:MM:SS rounded to the
// nearest second (24:00:00 just before midnight; the date is not touched).
Bytes DateText();
Bytes TimeText();
Bytes DateTextOf(const DosDate& date);
Bytes TimeTextOf(const DosTime& time);

// The text of the fatal report for an error raised in the trap, and for the
// failed resumption.
Bytes TrappedErrorReportText(std::int16_t number, Unit failurePoint);
Bytes NoResumeReportText(Unit failurePoint);

// Writes the fatal report with `text`, closes every file, waits for a key
// when standard input and output are both the console, and ends the program
// with exit code 0.
[[noreturn]] void FatalReport(const Bytes& text);
