// CENTER: one routine, no state.
#pragma once

#include "platform/base/bytes.h"

// Prints `text` centred about column 40 of the cursor's row, then ends the
// line: the cursor first moves to column 40 - (length div 2). A text of 80
// characters or more gives a column below 1: the move raises 5 and nothing
// is printed.
void PrintCentered(const Bytes& text);
