// For tests only: the directory tables started afresh between runs of the
// program inside the test process.
#pragma once

// Forgets every table, closes every descriptor and ends every watch.
void ResetDirCache();
