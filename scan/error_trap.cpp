/*
 * Turns a failure in any unit of the program into a printed line and a place to go on from.
 * TrapFailure() translates the exception being handled into an error number, and ErrorTrap()
 * prints, counts and explains it and returns the unit to resume at. Errors that cannot be resumed
 * end in FatalReport(), and the code after those calls counts on it not returning. InstallTrap()
 * has to run first, since an error before it is fatal.
 */
#include "scan/error_trap.h"

#include <array>
#include <new>

#include "platform/base/run_time_error.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/file_services.h"
#include "scan/error_hints.h"
#include "scan/program_state.h"
#include "scan/run_tally.h"

std::int16_t ErrorNumber = 0;

namespace {

struct TrapState {
  bool installed = false;
  // True while ErrorTrap() is at work, so that an error raised by the handling itself is not
  // handled in turn.
  bool inTrap = false;
  Unit failurePoint = Unit::InstallTrap;
};

TrapState trap;
// One counter per unit, indexed by the unit's value. The size makes Finished the highest valid
// index, so it must stay the last unit.
std::array<std::uint16_t, static_cast<std::size_t>(Unit::Finished) + 1> repeatedFailures{};

constexpr char kModuleName[] = "PRUVO1B ";  // the unit name filled out to 8

// Pads to two digits, 7 giving "07", but does not cut: 100 would give three. Negative values must
// not come here, as the cast makes them huge.
Bytes TwoDigits(int value) {
  return Concat(value < 10 ? Bytes("0") : Bytes(), UnsignedDecimal(static_cast<std::uint32_t>(value)));
}

// This build has no code addresses: the location names the failing unit.
Bytes Location(Unit unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const unsigned offset = static_cast<unsigned>(unit);
  Bytes text = "0000:0000";
  for (int digit = 0; digit < 4; ++digit) {
    // Fills from the right, the lowest digit at index 8 and the highest at 5, so the colon at 4
    // stays. A unit of value 43 gives "0000:002B".
    text[8 - static_cast<std::size_t>(digit)] = kHex[(offset >> (4 * digit)) & 0xF];
  }
  return text;
}

void PrintErrorLine(std::int16_t number) {
  ConsolePrint(DateText());
  ConsolePrint(" ");
  ConsolePrint(TimeText());
  ConsolePrint(" Error");
  ConsolePrintIntegerLine(number);
}

void PrintMoveLine() {
  ConsolePrint("Unable to move ");
  ConsolePrint(PathPrefix);
  ConsolePrint(CurrentName);
  ConsoleNewLine();
}

}  // namespace

void InstallTrap() {
  trap = TrapState{};
  trap.installed = true;
  ErrorNumber = 0;
  repeatedFailures.fill(0);
  RepeatedFailuresCounted = false;
}

// Stays true after the first out-of-string-space error, even when ClearRepeatedFailures() has
// emptied the counters.
bool RepeatedFailuresCounted = false;

// Starts the count for this unit afresh, so that the bound applies to failures since the last
// clearing and not to the whole run.
void ClearRepeatedFailures(Unit unit) {
  auto& count = repeatedFailures[static_cast<std::size_t>(unit)];
  if (count != 0) count = 0;
}

Unit ErrorTrap(std::int16_t number, Unit failurePoint) {
  if (!trap.installed || trap.inTrap) {
    FatalReport(TrappedErrorReportText(number, failurePoint));
  }
  trap.inTrap = true;
  trap.failurePoint = failurePoint;
  ErrorNumber = number;

  if (number == kErrOutOfStringSpace) RepeatedFailuresCounted = true;
  // The order of the operands matters: the counter goes up for this number only. With a bound of 3
  // the third failure in one unit is fatal, which stops a scan that keeps coming back to a unit
  // while memory stays short.
  if (number == kErrOutOfStringSpace &&
      ++repeatedFailures[static_cast<std::size_t>(failurePoint)] >= kRepeatedFailureBound) {
    FatalReport(TrappedErrorReportText(number, failurePoint));
  }

  try {
    if (ErrorNumber == kErrFileAlreadyExists) {
      PrintMoveLine();
    } else {
      PrintErrorLine(ErrorNumber);
    }
  } catch (const RaisedError& inner) {
    // Printing the line has failed in its turn. The report gives the new number but the original
    // unit.
    FatalReport(TrappedErrorReportText(inner.number, failurePoint));
  } catch (const std::bad_alloc&) {
    FatalReport(TrappedErrorReportText(kErrOutOfStringSpace, failurePoint));
  }

  // Reached only when the line is out, so the errors in the closing summary match the lines
  // printed.
  ++Tally.errors;
  ErrorHint(number, failurePoint);

  // Resume: the unit after the failure point in the written order.
  ErrorNumber = 0;
  // Must be cleared before the return, or the next ordinary error would be taken for a nested one
  // and end the run.
  trap.inTrap = false;
  // This unit has no place to resume at, so its error ends the run although its line has been
  // printed.
  if (failurePoint == Unit::ParamHandBack) {
    FatalReport(NoResumeReportText(failurePoint));
  }
  return NextInWrittenOrder(failurePoint);
}

Bytes DateTextOf(const DosDate& date) {
  // Within 1980 to 2099 the year is "19" or "20" and its last two digits;
  // outside DOS's range the host's own year is written out.
  Bytes year;
  if (date.year >= 1980 && date.year <= 2099) {
    // The remainder is padded, so 2005 gives "20" and "05". The whole date reads month-day-year,
    // as in 03-09-2005.
    year = Concat(date.year < 2000 ? Bytes("19") : Bytes("20"), TwoDigits(date.year % 100));
  } else {
    year = UnsignedDecimal(static_cast<std::uint32_t>(date.year < 0 ? 0 : date.year));
  }
  return Concat(Concat(Concat(TwoDigits(date.month), "-"), Concat(TwoDigits(date.day), "-")), year);
}

Bytes TimeTextOf(const DosTime& time) {
  int hour = time.hour;
  int minute = time.minute;
  int second = time.second;
  // Rounds to the nearest second and carries upward: 12:59:59.50 becomes 13:00:00.
  if (time.hundredths >= 50) ++second;
  if (second == 60) {
    second = 0;
    ++minute;
  }
  if (minute == 60) {
    minute = 0;
    ++hour;  // not wrapped: 23:59:59.50 gives 24:00:00
  }
  return Concat(Concat(Concat(TwoDigits(hour), ":"), Concat(TwoDigits(minute), ":")), TwoDigits(second));
}

Bytes DateText() { return DateTextOf(GetDate()); }
Bytes TimeText() { return TimeTextOf(GetTime()); }

Bytes TrappedErrorReportText(std::int16_t number, Unit failurePoint) {
  Bytes text = RunTimeErrorText(number);
  text += " in line 0 of module ";
  text += kModuleName;
  text += " at address ";
  text += Location(failurePoint);
  return text;
}

Bytes NoResumeReportText(Unit failurePoint) {
  Bytes text = "No line number in module ";
  text += kModuleName;
  text += " at address ";
  text += Location(failurePoint);
  return text;
}

void FatalReport(const Bytes& text) {
  ConsoleNewLine();
  ConsolePrint(text);
  ConsoleNewLine();
  CloseAllFiles();
  // Waits only when both input and output are a terminal. With redirected input the wait would
  // take a byte of the data, and with redirected output nobody would see the prompt. The files are
  // closed beforehand, so none stays open during the wait.
  if (StandardInputIsConsole() && ConsoleIsTerminal()) {
    ConsoleNewLine();
    ConsolePrint("Hit any key to return to system");
    WaitForKey();
    ConsoleNewLine();
  }
  EndProgram();
}

// To be called from inside a catch handler only: a bare throw with no exception in hand terminates
// the program. Exceptions of other types than the two below pass on to the caller.
Unit TrapFailure(Unit failurePoint) {
  try {
    throw;
  } catch (const RaisedError& error) {
    return ErrorTrap(error.number, failurePoint);
  } catch (const std::bad_alloc&) {
    return ErrorTrap(kErrOutOfStringSpace, failurePoint);
  }
}
