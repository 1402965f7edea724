#include "scan/pruvo1b.h"

#include "scan/error_trap.h"
#include "scan/program_state.h"
#include "scan/unit_steps.h"
#include "scan/unit_stretch.h"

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
