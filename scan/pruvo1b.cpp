#include "scan/pruvo1b.h"

#include "scan/error_trap.h"
#include "scan/program_state.h"
#include "scan/unit_steps.h"
#include "scan/unit_stretch.h"

namespace {

// The ranges the units are dispatched by, in the order units.h gives them.
static_assert(Unit::InstallTrap < Unit::StartSearch && Unit::StartSearch < Unit::TestColours &&
              Unit::TestColours < Unit::BuildNameField && Unit::BuildNameField < Unit::FindV &&
              Unit::FindV < Unit::PrintReport && Unit::PrintReport < Unit::ParamFindKey);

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

void RunUnitStretch(Unit first, Unit stop) {
  Unit unit = first;
  while (unit < stop) {
    Unit running = unit;
    try {
      unit = RunUnit(running);
      UnitCompleted(running);
    } catch (...) {
      unit = TrapFailure(running);
    }
  }
}

void Pruvo1b() {
  ResetProgramState();
  RunUnitStretch(Unit::InstallTrap, Unit::ParamFindKey);
}
