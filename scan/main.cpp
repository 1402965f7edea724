// The program's entry: sets up the platform, runs PRUVO1B, and ends with
// exit code 0 on every path.
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "scan/pruvo1b.h"

int main(int argc, char** argv) {
  OpenStandardStreams();
  SetCommandArguments(argc, argv);
  ConsoleStart();
  KeyboardStart();
  try {
    Pruvo1b();
  } catch (const ProgramEnded&) {
    // The end of redirected input, or the fatal report: a normal end.
  }
  return FinishProcess();
}
