// For tests and fuzz targets only: a stretch of the program run on
// variables they set.
#pragma once

#include "scan/units.h"

// Runs units from `first` on until the next unit would be `stop` or later in
// the written order, as the program runs them (scan/unit_stretch.h).
void RunUnits(Unit first, Unit stop);
