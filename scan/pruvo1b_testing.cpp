/*
 * Forwards to the shared unit loop, so tests can run a stretch.
 */
#include "scan/pruvo1b_testing.h"

#include "scan/unit_stretch.h"

void RunUnits(Unit first, Unit stop) { RunUnitStretch(first, stop); }
