/*
 * Serves the DOS transfer-area, search and free-space calls on top of the search, drive and host
 * layers. The transfer area is one shared address: DosFindFirst leaves its search in the record
 * there, so DosFindNext continues whichever search the current area holds.
 */
#include "platform/int21/dos_view.h"

#include <cstring>

#include "platform/dosfs/dos_files.h"
#include "platform/dosfs/dos_find_record.h"
#include "platform/dosfs/dos_paths.h"
#include "platform/dosfs/dos_search.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/names/dos_errors.h"
#include "platform/dosfs/tables/dir_cache.h"
#include "platform/host/host_fs.h"
#include "platform/int21/address_space.h"
#include "platform/int21/dos_view_state.h"

namespace {

constexpr std::size_t kDefaultAreaSize = 128;

char defaultArea[kDefaultAreaSize];
DosAddress transferArea;

char* TransferRecord() {
  const DosAddress address = DosTransferArea();
  return ResolveAddress(address.segment, address.offset, kFindRecordSize);
}

}  // namespace

bool DosTransferAreaSet = false;

void DosSetTransferArea(DosAddress address) {
  transferArea = address;
  DosTransferAreaSet = true;
}

DosAddress DosTransferArea() {
  if (!DosTransferAreaSet) {
    // Registered on first need; the flag then keeps later calls from registering the buffer again.
    transferArea = DosAddress{DataSegment(), RegisterBuffer(defaultArea, kDefaultAreaSize)};
    DosTransferAreaSet = true;
  }
  return transferArea;
}

DosFailure DosFindFirst(DosAddress spec, std::uint16_t attribute) {
  char* record = TransferRecord();
  if (record == nullptr) return DosError(kDosNoMoreFiles);
  // The registered size bounds the scan for the NUL, so a text without one is never read past its
  // buffer.
  const std::size_t size = ResolvedSize(spec.segment, spec.offset);
  const char* text = size == 0 ? nullptr : ResolveAddress(spec.segment, spec.offset, size);
  const void* end = text == nullptr ? nullptr : std::memchr(text, '\0', size);
  if (end == nullptr) return DosError(kDosPathNotFound);
  return SearchFirst(record, Bytes(text, static_cast<const char*>(end)), attribute);
}

DosFailure DosFindNext() {
  char* record = TransferRecord();
  return record == nullptr ? DosError(kDosNoMoreFiles) : SearchNext(record);
}

DosFailure DosDiskFree(std::uint8_t driveNumber, DiskGeometry& geometry) {
  if (driveNumber > 26) return DosError(kDosInvalidDrive);
  // 3 gives 'A' + 2, drive C; the check above keeps the result at Z or below.
  const char letter = driveNumber == 0 ? kDefaultDrive : static_cast<char>('A' + driveNumber - 1);
  if (!DriveExists(letter)) return DosError(kDosInvalidDrive);
  HostSpace space;
  const int result = HostSpaceOf(DriveRoot(letter), space);
  // The host layer's failure is a negative errno, hence the sign change.
  if (result != 0) return DosFailureOfErrno(-result);
  geometry = DiskGeometryOf(space.totalBytes, space.availableBytes);
  return kDosSuccess;
}
