// The bodies of PRUVO1B's units. Each runs one unit and names the unit that
// runs next; a failure inside raises, and the runner hands it to the error
// trap.
#pragma once

#include "scan/units.h"

// Runs `running`, any unit up to EndAfterScan (scan/scan_units.cpp, whose
// switch lists every unit: one that it does not list stops the build). The
// placeholder passes move `running` on to the unit at work inside them, so
// that a failure reaches the trap with the unit that failed.
Unit RunUnit(Unit& running);

// Classification: the test of the colours and the six branches
// (scan/classify_units.cpp).
Unit RunClassifyUnit(Unit unit);
