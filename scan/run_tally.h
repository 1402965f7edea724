// What the run did, counted for the hints at its end: how the search
// started, the files taken on, reported, moved and refreshed, and the
// failures the trap reported.
#pragma once

#include <cstdint>

struct RunTally {
  bool searchStarted = false;
  std::int16_t firstFindResult = 0;  // what FindFirst answered
  int filesTaken = 0;                // passes begun
  int reported = 0;                  // report lines printed
  int moved = 0;
  int refreshed = 0;              // headers written back
  int errors = 0;                 // lines of the trap
  int linesWithControlBytes = 0;  // report lines holding a byte below 20h or 7Fh
  bool escapeStopped = false;     // Escape ended the scan while files were left
};

extern RunTally Tally;
