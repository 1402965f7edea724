// For tests only: the DOS paths worked out afresh between runs of the
// program inside the test process.
#pragma once

// Forgets the current directories and the recent directories worked out so
// far.
void ResetDosPaths();
