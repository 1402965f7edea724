/*
 * Calls the program directly, once its arguments, captured console, scripted input and DOS view
 * are in place.
 */
#include "tests/support/in_process.h"

#include "platform/base/environment.h"
#include "platform/console/console.h"
#include "platform/console/console_testing.h"
#include "platform/console/keyboard.h"
#include "platform/console/keyboard_testing.h"
#include "platform/int21/dos_view.h"
#include "platform/int21/dos_view_testing.h"
#include "scan/program_run.h"

std::string RunInProcess(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<const char*> argv{"pruvo"};
  // The pointers borrow from `arguments`, which outlives the run; the caller's words start at
  // index 1.
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  SetCommandArguments(static_cast<int>(argv.size()), argv.data());
  ConsoleStartCapture();
  KeyboardScript(input);
  ResetDosView();
  RunProgram();
  return ConsoleCaptured();
}
