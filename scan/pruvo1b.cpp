#include "scan/pruvo1b.h"

#include <new>

#include "platform/base/run_time_error.h"
#include "scan/error_trap.h"
#include "scan/program_state.h"
#include "scan/unit_steps.h"

namespace {

// The placeholder units are most of those run for a file: tested first.
// `running` is the unit running, which the placeholder passes move on.
Unit RunUnit(Unit& running) {
  const Unit unit = running;
  if (unit >= Unit::FindV && unit < Unit::PrintReport) {
    return unit == Unit::FindV ? RunPlaceholderPasses(running) : RunPlaceholderUnit(unit);
  }
  if (unit < Unit::StartSearch) return RunStartUnit(unit);
  if (unit >= Unit::TestColours && unit < Unit::BuildNameField) return RunClassifyUnit(unit);
  return RunScanUnit(unit);
}

}  // namespace

void RunUnits(Unit first, Unit stop) {
  Unit unit = first;
  while (unit < stop) {
    Unit running = unit;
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
