#include "platform/console/console_testing.h"

#include <unistd.h>

#include "platform/console/console.h"
#include "platform/console/console_state.h"
#include "platform/console/standard_streams_testing.h"

void ConsoleStartCapture() {
  // ConsoleStart flushes first, so bytes held from earlier must not enter the capture.
  StandInForOutput(STDOUT_FILENO, Written::Drop);
  ConsoleStart();
  StandInForOutput(STDOUT_FILENO, Written::Keep);
}

const std::string& ConsoleCaptured() {
  ConsoleFlush();
  return WrittenTo(STDOUT_FILENO);
}

int ConsoleColumn() { return ConsoleModel.column; }
