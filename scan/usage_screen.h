// The usage screen: 22 lines, each printed as one unit.
#pragma once

#include "platform/base/bytes.h"

inline constexpr int kUsageLineCount = 22;

// Prints line `line` (1 to 22) of the usage screen with its line end. Line 14
// is centred; line 19 is "PRUVO=" followed on the same line by the template.
void PrintUsageLine(int line, const Bytes& reportTemplate);
