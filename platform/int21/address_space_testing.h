// For tests only: the program's address space emptied between runs of the
// program inside the test process.
#pragma once

// Forgets every registered buffer.
void ResetAddressSpace();
