/*
 * Keeps standard error in memory so that tests can read the hints.
 */
#include "platform/console/hints_testing.h"

#include <unistd.h>

#include "platform/console/hints.h"
#include "platform/console/standard_streams_testing.h"

void HintsCapture() {
  // Must come before HintsStart, which asks isatty about this descriptor.
  StandInForOutput(STDERR_FILENO, Written::Keep);
  HintsStart();
}

const std::string& HintsCaptured() { return WrittenTo(STDERR_FILENO); }

void HintsStop() { StandInForOutput(STDERR_FILENO, Written::Drop); }
