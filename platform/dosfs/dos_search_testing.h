// For tests only: the directory searches started afresh between runs of the
// program inside the test process.
#pragma once

// Lets go of every snapshot, ends the cache warm-up and forgets the match
// delivered last.
void ResetSearches();
