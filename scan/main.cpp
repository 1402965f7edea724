// The program's entry: sets up the platform, runs PRUVO1B, and ends with
// exit code 0 on every path. --help, -h and /? alone run it with an empty
// tail (the usage screen); --version alone prints the version line only.
#include "platform/base/environment.h"
#include "platform/base/linux_flags.h"
#include "platform/console/console.h"
#include "platform/console/hints.h"
#include "platform/console/keyboard.h"
#include "scan/closing_hints.h"
#include "scan/program_run.h"

int main(int argc, char** argv) {
  OpenStandardStreams();
  const LinuxFlag flag = LinuxFlagOf(argc, argv);
  if (flag == LinuxFlag::Version) {
    PrintVersionLine();
    return 0;
  }
  SetCommandArguments(flag == LinuxFlag::Help ? 1 : argc, argv);
  ConsoleStart();
  HintsStart();
  KeyboardStart();
  const int exitCode = RunProgram();
  // After the screen is whole and the terminal is back.
  ClosingHints();
  return exitCode;
}
