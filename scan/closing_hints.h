// The hints at the end of a run: the scan that found nothing (and why:
// no file matches, a spec that ends in a backslash or names a directory, a
// directory is missing, the drive is not mapped, the search ran out of
// memory), the scan that the end of standard input stopped, standard input
// whose bytes are no keys, report lines with control bytes in redirected
// output, the scan that Escape stopped, and the summary of what the run
// did. Then every hint that waited is written (platform/console/hints.h).
#pragma once

// Call once the program has ended, on every way out but a signal. Never
// raises.
void ClosingHints();
