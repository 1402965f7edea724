// The program's entry: sets up the platform, runs PRUVO1B, and ends with
// exit code 0 on every path. --help, -h and /? alone run it with an empty
// tail (the usage screen); --version alone prints the version line only.
#include "platform/console.h"
#include "platform/hints.h"
#include "platform/keyboard.h"
#include "platform/linux_flags.h"
#include "platform/process.h"
#include "scan/closing_hints.h"
#include "scan/pruvo1b.h"

int main(int argc, char** argv) {
  const LinuxFlag flag = LinuxFlagOf(argc, argv);
  if (flag == LinuxFlag::Version) {
    PrintVersionLine();
    return 0;
  }
  SetCommandArguments(flag == LinuxFlag::Help ? 1 : argc, argv);
  ConsoleStart();
  HintsStart();
  KeyboardStart();
  try {
    Pruvo1b();
  } catch (const ProgramEnded&) {
    // The end of redirected input, or the fatal report: a normal end.
  }
  ClosingHints();
  return FinishProcess();
}
