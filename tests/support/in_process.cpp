#include "tests/support/in_process.h"

#include "platform/console.h"
#include "platform/dos_view.h"
#include "platform/environment.h"
#include "platform/keyboard.h"
#include "scan/program_run.h"

std::string RunInProcess(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<const char*> argv{"pruvo"};
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  SetCommandArguments(static_cast<int>(argv.size()), argv.data());
  ConsoleStart(ConsoleSink::Capture);
  KeyboardScript(input);
  ResetDosView();
  RunProgram();
  return ConsoleCaptured();
}
