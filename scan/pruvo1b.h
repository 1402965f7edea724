// PRUVO1B: the main program. Start-up, the command line, the usage screen,
// the scan loop and the error trap, run as resume units.
#pragma once

#include "scan/units.h"

// Runs the program from its first unit to its end. The console, the keyboard
// and the command tail must be set up (scan/main.cpp does it); every program
// variable starts from its initial value. Returns at the program's normal
// end; EndProgram (end of redirected input, fatal report) unwinds through it
// with ProgramEnded.
void Pruvo1b();

// Runs units from `first` on, following each unit's flow and the trap's
// resumptions, until the next unit would be `stop` or later in the written
// order. Pruvo1b is RunUnits(Unit::InstallTrap, Unit::ParamFindKey); tests
// and fuzz targets run a stretch of the program on variables they set. The
// placeholder passes, entered at their first unit, run as one stretch, so
// `stop` lies before Unit::FindV or at Unit::PrintReport or later, and never
// past Unit::ParamFindKey.
void RunUnits(Unit first, Unit stop);
