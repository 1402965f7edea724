// The descriptors this process holds open, for tests that a file or a
// directory is let go.
#pragma once

// How many descriptors the process has open (as /proc/self/fd lists them,
// without the one this count reads it through); -1 when it cannot tell.
// A count is exact only when nothing else in the process opens or closes
// one meanwhile: a search's look-ahead runs until the search has ended
// (find-next answering "no more files", or a new find-first), so take
// counts between searches, never while one is still going.
int OpenDescriptors();
