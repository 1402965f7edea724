#include "scan/program_run.h"

#include "platform/base/run_time_error.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/file_services.h"
#include "scan/pruvo1b.h"

int RunProgram() {
  try {
    Pruvo1b();
  } catch (const ProgramEnded&) {
    // The end of redirected input, or the fatal report: a normal end.
  }
  return FinishProgram();
}

int FinishProgram() {
  CloseAllFiles();
  ConsoleFlush();
  KeyboardRestore();
  return 0;
}
