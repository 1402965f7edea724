// How the console's bytes are shown on a terminal.
#pragma once

#include <string>

#include "platform/base/bytes.h"

// How a byte run is shown on a terminal: control bytes (below 20h, 7Fh) and
// bytes that do not form valid UTF-8 as their code page 437 glyphs in UTF-8;
// valid UTF-8 unchanged.
std::string TerminalRendering(const Bytes& text);
