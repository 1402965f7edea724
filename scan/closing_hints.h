// The hints at the end of a run: the scan that found nothing (and why:
// no file matches, a directory is missing, the drive is not mapped), the
// scan that the end of standard input stopped, and the summary of what the
// run did. Then every hint that waited is written (platform/console/hints.h).
#pragma once

// Call once the program has ended, on every way out but a signal. Never
// raises.
void ClosingHints();
