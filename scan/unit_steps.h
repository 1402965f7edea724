// The bodies of PRUVO1B's units, grouped by the part of the program they
// belong to. Each runs one unit and names the unit that runs next; a failure
// inside raises, and the runner hands it to the error trap.
#pragma once

#include "scan/units.h"

Unit RunStartUnit(Unit unit);
Unit RunScanUnit(Unit unit);
Unit RunClassifyUnit(Unit unit);
Unit RunPlaceholderUnit(Unit unit);
