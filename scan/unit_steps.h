// The bodies of PRUVO1B's units, grouped by the part of the program they
// belong to. Each runs one unit and names the unit that runs next; a failure
// inside raises, and the runner hands it to the error trap.
#pragma once

#include "platform/base/bytes.h"
#include "scan/units.h"

Unit RunStartUnit(Unit unit);
Unit RunScanUnit(Unit unit);
Unit RunClassifyUnit(Unit unit);

// The destination that the move unit `unit` moves into; nullptr for a unit
// that is no move.
const Bytes* MoveDestinationOf(Unit unit);
Unit RunPlaceholderUnit(Unit unit);

// The units of the five placeholder passes from the first on, run in their
// order as the runner would run them, in one call: `unit` follows the unit
// running, so that a failure reaches the trap with the unit that failed.
// Gives the unit after the passes. Saves the runner's own work for the 30
// units a file of the plain scan (bench/run.sh).
Unit RunPlaceholderPasses(Unit& unit);
