// For tests only: the console's output captured inside the test process.
//
// The capture stands in for standard output at the host's write, writev and
// isatty entries (platform/host/host_calls.h): the console writes as it
// writes to a redirected standard output, and the capture receives those
// bytes. A child forked by the test writes to its real standard output.
#pragma once

#include <string>

// Starts the console (ConsoleStart) with standard output captured: not a
// terminal, and an empty capture.
void ConsoleStartCapture();

// What a redirected standard output would have received since
// ConsoleStartCapture; writes what the console holds first.
const std::string& ConsoleCaptured();

// The cursor column, 1 to 81.
int ConsoleColumn();
