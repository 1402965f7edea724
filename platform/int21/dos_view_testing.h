// For tests only: a fresh DOS view between runs of the program inside the
// test process.
#pragma once

// Forgets every directory table, search snapshot, open file (closing it),
// registered buffer, the transfer area and the drive table, and reads
// PRUVO_DRIVES and the working directory again.
void ResetDosView();
