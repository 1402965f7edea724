/*
 * Serves DOS-style find and disk-space calls by resolving segment and offset pairs to host memory
 * and handing the work to the search and drive code. Both find calls work on the record in the
 * current transfer area, so DosFindNext gets whatever that area holds when it is called. The area
 * is the one the caller set or, failing that, a default buffer registered on first use.
 */
#include "platform/dos_view.h"

#include <cstring>

#include "platform/address_space.h"
#include "platform/dir_cache.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/dos_find_record.h"
#include "platform/dos_paths.h"
#include "platform/dos_search.h"
#include "platform/drives.h"
#include "platform/host_fs.h"

namespace {

constexpr std::size_t kDefaultAreaSize = 128;

char defaultArea[kDefaultAreaSize];
bool transferAreaSet = false;
DosAddress transferArea;

char* TransferRecord() {
  const DosAddress address = DosTransferArea();
  return ResolveAddress(address.segment, address.offset, kFindRecordSize);
}

}  // namespace

void ResetDosView() {
  DosCloseAll();
  DosDeclareFileUse(FileUse::ReadOnly);
  ResetSearches();
  ResetDosPaths();
  ResetDirCache();
  ResetAddressSpace();
  // The address kept was given out before the reset, so the next DosTransferArea must register the
  // default buffer anew.
  transferAreaSet = false;
  LoadDrives();
}

void DosSetTransferArea(DosAddress address) {
  transferArea = address;
  transferAreaSet = true;
}

DosAddress DosTransferArea() {
  if (!transferAreaSet) {
    transferArea = DosAddress{DataSegment(), RegisterBuffer(defaultArea, kDefaultAreaSize)};
    transferAreaSet = true;
  }
  return transferArea;
}

std::uint16_t DosFindFirst(DosAddress spec, std::uint16_t attribute) {
  char* record = TransferRecord();
  if (record == nullptr) return kDosNoMoreFiles;
  const std::size_t size = ResolvedSize(spec.segment, spec.offset);
  const char* text = size == 0 ? nullptr : ResolveAddress(spec.segment, spec.offset, size);
  // Bounded by the resolved size: a spec with no NUL inside it ends as path not found, not in a
  // read beyond it.
  const void* end = text == nullptr ? nullptr : std::memchr(text, '\0', size);
  if (end == nullptr) return kDosPathNotFound;
  return SearchFirst(record, Bytes(text, static_cast<const char*>(end)), attribute);
}

std::uint16_t DosFindNext() {
  char* record = TransferRecord();
  return record == nullptr ? kDosNoMoreFiles : SearchNext(record);
}

bool DosDiskFree(std::uint8_t driveNumber, DiskGeometry& geometry) {
  if (driveNumber > 26) return false;
  // 0 is the default drive; 3 gives 'A' + 3 - 1 = 'C', and 26 gives 'Z'.
  const char letter = driveNumber == 0 ? kDefaultDrive : static_cast<char>('A' + driveNumber - 1);
  if (!DriveExists(letter)) return false;
  HostSpace space;
  if (HostSpaceOf(DriveRoot(letter), space) != 0) return false;
  geometry = DiskGeometryOf(space.totalBytes, space.availableBytes);
  return true;
}
