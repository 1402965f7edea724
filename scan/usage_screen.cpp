/*
 * Turns a usage line number into console output. Each call prints one entry of a fixed table, so
 * the full screen takes one call for each number from 1 to 22, and the number alone decides
 * between plain, centred and two-part printing.
 */
#include "scan/usage_screen.h"

#include "platform/console/console.h"
#include "scan/center.h"

namespace {

constexpr const char* kUsageLines[kUsageLineCount] = {
    "",
    " Syntax: PRUVO [drive:][path\\]filename.ext [options]",
    "",
    "  Where: drive: = Drive letter",
    "         path\\ = Path to GIF files",
    "         filename.ext = Search key (* and ? ok)",
    "",
    "Options: /E:path\\ = Path to move EGA GIFs to",
    "         /V:path\\ = Path to move VGA GIFs to",
    "         /M:path\\ = Path to move MCGA GIFs to",
    "         /S:path\\ = Path to move SVGA GIFs to",
    "         /U = Update file date/time stamp to current date/time",
    "",
    "Trailing \\'s on paths are required",
    "",
    "Use environment variable PRUVO to format output.  Use $V for GIF version,",
    "$X for x-res, $Y for y-res, $C for colours, $M for recommended mode.",
    "Filename is provided automatically.",
    "PRUVO=",
    "",
    "GIF and 'Graphics Interchange Format' are trademarks (tm) of",
    "CompuServe Incorporated, an H&R Block Company",
};

// Both constants count lines from 1, not table indexes. A line inserted above either of them in
// the table means moving them too.
constexpr int kCentredLine = 14;
constexpr int kTemplateLine = 19;

}  // namespace

void PrintUsageLine(int line, const Bytes& reportTemplate) {
  const Bytes text = CopyText(kUsageLines[line - 1]);
  if (line == kCentredLine) {
    PrintCentered(text);
  } else if (line == kTemplateLine) {
    // Two prints: the console's fitting rule may put the template on the
    // next line.
    ConsolePrint(text);
    ConsolePrintLine(reportTemplate);
  } else {
    ConsolePrintLine(text);
  }
}
