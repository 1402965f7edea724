/*
 * Drives the units in a loop, each naming its successor.
 */
#include "scan/pruvo1b.h"

#include "scan/error_trap.h"
#include "scan/program_state.h"
#include "scan/unit_steps.h"

void RunUnits(Unit first, Unit stop) {
  Unit unit = first;
  while (unit < stop) {
    // RunUnit may move this copy on, so the trap gets the unit that failed.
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
  RunUnits(Unit::InstallTrap, Unit::ParamFindKey);
}
