/*
 * Centres one line: 10 characters start at column 40 - 5 = 35.
 */
#include "scan/center.h"

#include "platform/console/console.h"

void PrintCentered(const Bytes& text) {
  constexpr int kCentreColumn = 40;
  ConsoleMoveToColumn(kCentreColumn - static_cast<int>(text.size() / 2));
  ConsolePrintLine(text);
}
