// The DOS view of the host file system, as the INT 21h services that
// CallInterrupt dispatches: typed functions that take and give register
// values and answer DOS codes.
#pragma once

#include <cstdint>

#include "platform/dosfs/names/dos_errors.h"
#include "platform/int21/disk_geometry.h"

struct DosAddress {
  std::int16_t segment = 0;
  std::int16_t offset = 0;
};

inline constexpr std::uint8_t kDosMajorVersion = 5;
inline constexpr std::uint8_t kDosMinorVersion = 0;

// Function 1Ah: makes the buffer at `address` the transfer area.
void DosSetTransferArea(DosAddress address);

// Function 2Fh: the address last set, or before any the default area: the
// data segment and the offset of a 128-byte area of the view's own.
DosAddress DosTransferArea();

// Function 4Eh: the spec is the NUL-ended text at `spec`, which must end
// within its registered buffer (3 when it does not); `attribute` as in
// platform/dosfs/dos_search.h. The find record goes to the transfer area, which
// must hold at least 43 registered bytes: a transfer area that does not is
// an error of the caller, answered 18, as a search that finds nothing.
DosFailure DosFindFirst(DosAddress spec, std::uint16_t attribute);

// Function 4Fh: continues the search held in the transfer area (18 when it
// holds none, or holds fewer than 43 registered bytes).
DosFailure DosFindNext();

// Function 36h for drive `driveNumber` (0 the default drive, 1 A:, 2 B:,
// ...): 15 for a drive that does not exist, the host's answer for a file
// system that cannot be asked.
DosFailure DosDiskFree(std::uint8_t driveNumber, DiskGeometry& geometry);
