// For tests only: faults planted where the program meets the host.
//
// Tests reach failures that a real machine rarely gives (an exhausted text
// store, a failing close, a full disk, a read error) by planting a fault at
// one kind of operation. The host's system calls fail through their table
// (platform/host/host_calls.h), and the store for texts, the clock and the
// scripted keyboard through their testing seams; the code above never knows
// whether a fault is planted.
#pragma once

#include <cstddef>

enum class FaultPoint {
  TextStore,  // a new text is made (error 14)
  Open,       // an open of a file (not of a directory) on the host
  Read,       // a positioned read of a file on the host
  Write,      // a positioned write of a file on the host
  Close,      // a close of a regular file on the host (it is closed all the same)
  Rename,     // a move's rename that replaces nothing, on the host
  Clock,      // the date or the time is read (error 14)
  KeyPoll,    // the scripted keyboard is read (error 14)
  Listing,    // a directory's entries are read on the host
};

// The fault fires on the (skip + 1)-th operation of its kind from now on, and
// then on the following `times - 1` ones; times < 0 fires for ever. The host
// call then fails with `hostErrno` (ignored for TextStore, Clock and KeyPoll,
// which fail with run-time error 14). A write that fails with ENOSPC takes
// the first half of its bytes (rounded down) and fails at the rest, as a
// disk does that fills up during the write. While a read fault is planted,
// no read finds its bytes cached (a read that must not wait answers EAGAIN),
// so that every read reaches the positioned read.
void PlantFault(FaultPoint point, int hostErrno, int skip = 0, int times = 1);

// The store for texts holds no text longer than `largest` bytes: making a
// longer one raises 14, shorter ones are made as usual. The limit holds from
// now on, or, with `armedBy` another point, from the (skip + 1)-th operation
// of that kind (so that the start of a run is spared).
void LimitTextStore(std::size_t largest, FaultPoint armedBy = FaultPoint::TextStore, int skip = 0);

// Removes every planted fault and the text store limit; the host's calls are
// its own again.
void ClearFaults();
