// PRUVO1B: the main program. Start-up, the command line, the usage screen,
// the scan loop and the error trap, run as resume units.
#pragma once

// Runs the program from its first unit to its end. The console, the keyboard
// and the command tail must be set up (scan/main.cpp does it); every program
// variable starts from its initial value. Returns at the program's normal
// end; EndProgram (end of redirected input, fatal report) unwinds through it
// with ProgramEnded.
void Pruvo1b();
