// The loop that runs the program's units, for scan/pruvo1b.cpp and its
// testing library (scan/pruvo1b_testing.h) only.
#pragma once

#include "scan/units.h"

// Runs units from `first` on, following each unit's flow and the trap's
// resumptions, until the next unit would be `stop` or later in the written
// order. Pruvo1b runs it from Unit::InstallTrap to Unit::ParamFindKey. The
// placeholder passes, entered at their first unit, run as one stretch, so
// `stop` lies before Unit::FindV or at Unit::PrintReport or later, and never
// past Unit::ParamFindKey.
void RunUnitStretch(Unit first, Unit stop);
