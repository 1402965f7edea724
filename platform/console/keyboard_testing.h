// For tests only: keys for a program run inside the test process.
#pragma once

#include "platform/base/bytes.h"

// Every later poll takes the next byte of `input`, as from a redirected
// standard input that is a file, and the end of `input` ends the program.
// The keyboard must be as a test process starts it: KeyboardStart was not
// called.
void KeyboardScript(const Bytes& input);
