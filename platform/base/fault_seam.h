// Planted faults, for the test suite only.
//
// Tests reach failures that a real machine rarely gives (an exhausted text
// store, a failing close, a full disk, a read error) by planting a fault at
// one kind of operation. Nothing in the program plants faults and no setting,
// argument or environment variable reaches this: only test code that links
// the library calls PlantFault.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FaultPoint {
  TextStore,  // a new text is made (error 14)
  Open,       // a file of the scan is opened
  Read,       // the header is read
  Write,      // the header is written back
  Close,      // a file is closed
  Rename,     // a file is moved
  Clock,      // the date or the time is read
  KeyPoll,    // the keyboard poll makes its key's text
  Listing,    // a directory is read again after it changed
};

// How many points there are: the last one above, plus one.
inline constexpr std::size_t kFaultPointCount = static_cast<std::size_t>(FaultPoint::Listing) + 1;

// The fault fires on the (skip + 1)-th operation of its kind from now on, and
// then on the following `times - 1` ones; times < 0 fires for ever.
// `dosCode` is the DOS error code the operation then reports (ignored for
// TextStore, Clock and KeyPoll, which always fail with run-time error 14).
void PlantFault(FaultPoint point, std::uint16_t dosCode, int skip = 0, int times = 1);

// The store for texts holds no text longer than `largest` bytes: making a
// longer one raises 14, shorter ones are made as usual. The limit holds from
// now on, or, with `armedBy` another point, from the (skip + 1)-th time an
// operation of that kind consults the seam (so that the start of a run is
// spared).
void LimitTextStore(std::size_t largest, FaultPoint armedBy = FaultPoint::TextStore, int skip = 0);

// True from the first PlantFault or LimitTextStore until ClearFaults: while
// it is false, the checks below answer at once without leaving the caller.
extern bool FaultSeamArmed;

bool TextOverLimitWhenArmed(std::size_t size);
bool FaultPlantedWhenArmed(FaultPoint point);

// True when a text of `size` bytes is over the limit set by LimitTextStore.
inline bool TextOverLimit(std::size_t size) { return FaultSeamArmed && TextOverLimitWhenArmed(size); }

// Removes every planted fault and the text store limit.
void ClearFaults();

// Called by the operation itself: true when a planted fault fires now.
inline bool FaultPlanted(FaultPoint point) { return FaultSeamArmed && FaultPlantedWhenArmed(point); }

// The DOS code of the fault that fired last at `point`.
std::uint16_t PlantedDosCode(FaultPoint point);
