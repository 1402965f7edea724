#include "scan/pruvo1b.h"

#include <new>

#include "platform/run_time_error.h"
#include "scan/error_trap.h"
#include "scan/program_state.h"
#include "scan/unit_steps.h"

namespace {

// The placeholder units are most of those run for a file: tested first.
Unit RunUnit(Unit unit) {
  if (unit >= Unit::FindV && unit < Unit::PrintReport) return RunPlaceholderUnit(unit);
  if (unit < Unit::StartSearch) return RunStartUnit(unit);
  if (unit >= Unit::TestColours && unit < Unit::BuildNameField) return RunClassifyUnit(unit);
  return RunScanUnit(unit);
}

}  // namespace

void RunUnits(Unit first, Unit stop) {
  Unit unit = first;
  while (unit < stop) {
    const Unit running = unit;
    try {
      unit = RunUnit(running);
      UnitCompleted(running);
    } catch (const RaisedError& error) {
      unit = ErrorTrap(error.number, running);
    } catch (const std::bad_alloc&) {
      unit = ErrorTrap(kErrOutOfStringSpace, running);
    }
  }
}

void Pruvo1b() {
  ResetProgramState();
  RunUnits(Unit::InstallTrap, Unit::ParamFindKey);
}
