#include "platform/dos_files.h"

#include <array>
#include <cerrno>

#include "platform/cache_warmup.h"
#include "platform/dir_cache.h"
#include "platform/dos_paths.h"
#include "platform/dos_search.h"
#include "platform/fault_seam.h"
#include "platform/host_fs.h"

namespace {

struct OpenSlot {
  bool inUse = false;
  int fd = -1;  // -1 once a failed close has released it
  HostAccess access = HostAccess::ReadOnly;
  bool written = false;
  DosFailure writeRefusal;  // why a file open for reading only may not be written
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t openedSeconds = 0;  // the stamp the file had when it was opened
  std::int64_t openedNanoseconds = 0;
  // Whether the descriptor itself was seen to be a regular file; one opened
  // as the search found it is, before the first write.
  bool confirmed = false;
};

std::array<OpenSlot, kLastFileNumber + 1> slots;  // slot 0 unused
int slotsInUse = 0;

OpenSlot* SlotOf(std::int16_t number) {
  if (number < 1 || number > kLastFileNumber) return nullptr;
  OpenSlot& slot = slots[static_cast<std::size_t>(number)];
  return slot.inUse ? &slot : nullptr;
}

DosFailure Planted(FaultPoint point) { return DosError(PlantedDosCode(point)); }

// A write-protected disk refuses the writing opens, where DOS would open
// and refuse the first write: the open falls back as for access denied, and
// the handle remembers why it may not write.
bool FallsBack(DosFailure failure) {
  return failure.code == kDosAccessDenied || failure.code == kDosWriteProtected;
}

// Stamps a written file with the present date and time, explicitly: the
// kernel's own stamp of the write is not to be relied on (a write of
// nothing), then closes it.
int Release(OpenSlot& slot) {
  if (slot.fd < 0) return 0;
  if (slot.written) HostTouch(slot.fd);
  const int result = HostClose(slot.fd);
  slot.fd = -1;
  return result;
}

// Confirms on the descriptor of a file opened as the search found it that
// it is still that: a regular file, writable as DOS sees it. Anything else
// put under the name since is never written: a file that lost its write
// bits refuses as a read-only one does, anything but a regular file as a
// device would.
DosFailure ConfirmForWriting(OpenSlot& slot) {
  if (slot.confirmed) return kDosSuccess;
  HostFileInfo info;
  if (HostStat(slot.fd, info) != 0 || info.kind != HostKind::Regular) return DosError(kDosAccessDenied);
  slot.confirmed = true;
  slot.device = info.device;
  slot.inode = info.inode;
  slot.openedSeconds = info.modifiedSeconds;
  slot.openedNanoseconds = info.modifiedNanoseconds;
  if (!info.writable) {
    slot.access = HostAccess::ReadOnly;
    slot.writeRefusal = DosError(kDosAccessDenied);
  }
  return kDosSuccess;
}

}  // namespace

std::int16_t LowestFreeFileNumber() {
  for (std::int16_t number = 1; number <= kLastFileNumber; ++number) {
    if (!slots[static_cast<std::size_t>(number)].inUse) return number;
  }
  return kLastFileNumber + 1;
}

bool FileNumberInUse(std::int16_t number) { return SlotOf(number) != nullptr; }

DosFailure DosOpen(const Bytes& path, std::int16_t number) {
  if (number < 1 || number > kLastFileNumber) return DosError(kDosInvalidHandle);
  if (FaultPlanted(FaultPoint::Open)) return Planted(FaultPoint::Open);
  ResolvedPath resolved;
  std::uint32_t id = kNoEntry;
  const DosFailure resolveFailure = ResolveEntry(path, resolved, id);
  if (IsFailure(resolveFailure)) return resolveFailure;
  DirTable& table = TableOf(resolved.directory);
  DirEntry& entry = table.entries[id];
  if (entry.kind == HostKind::Directory) return DosError(kDosAccessDenied);
  if (entry.hidden || entry.kind == HostKind::Other) return DosError(kDosFileNotFound);
  const int directoryFd = DirectoryFd(resolved.directory);
  if (directoryFd < 0) return DosFailureOfErrno(-directoryFd, PathStep::OnTheWay);
  const char* name = HostNameOf(table, entry);
  // What the file is, before the open: as the search that has just
  // delivered it saw it, or asked here, so that open(2) is never asked to
  // open a FIFO or a device by name.
  HostFileInfo info;
  bool delivered = TakeDelivered(resolved.directory, id, info);
  if (!delivered) {
    const int statResult = HostStatAt(directoryFd, name, info);
    if (statResult != 0) return DosFailureOfErrno(-statResult);
  }
  if (entry.kind == HostKind::Unresolved) entry.kind = info.kind;
  if (info.kind == HostKind::Directory) return DosError(kDosAccessDenied);
  if (info.kind != HostKind::Regular) return DosError(kDosFileNotFound);

  DosFailure refusal = DosError(kDosAccessDenied);
  for (const HostAccess access : {HostAccess::ReadWrite, HostAccess::WriteOnly, HostAccess::ReadOnly}) {
    if (access != HostAccess::ReadOnly && !info.writable) continue;
    HostFileInfo opened = info;
    // A file the search has just found is opened without a second look:
    // the open cannot wait on whatever may have taken its place, and the
    // descriptor is confirmed before it is written (ConfirmForWriting). A
    // link, which the open then refuses, is opened and looked at as any
    // file named alone.
    int fd = delivered ? HostOpenFoundAt(directoryFd, name, access) : -ELOOP;
    if (fd == -ELOOP) {
      delivered = false;
      fd = HostOpenFileAt(directoryFd, name, access, opened);
    }
    if (fd >= 0) {
      OpenSlot& slot = slots[static_cast<std::size_t>(number)];
      slot = OpenSlot{};
      slot.inUse = true;
      ++slotsInUse;
      slot.fd = fd;
      slot.access = access;
      slot.writeRefusal = refusal;
      slot.device = opened.device;
      slot.inode = opened.inode;
      slot.openedSeconds = opened.modifiedSeconds;
      slot.openedNanoseconds = opened.modifiedNanoseconds;
      slot.confirmed = !delivered;
      return kDosSuccess;
    }
    // A directory put in the file's place is refused as DOS refuses one.
    if (fd == -EISDIR) return DosError(kDosAccessDenied);
    const DosFailure failure = DosFailureOfErrno(-fd);
    if (access == HostAccess::ReadOnly || !FallsBack(failure)) return failure;
    refusal = failure;
  }
  return refusal;
}

DosFailure DosRead(std::int16_t number, std::int64_t offset, char* buffer, std::uint32_t count,
                   std::uint32_t& read) {
  read = 0;
  OpenSlot* slot = SlotOf(number);
  if (slot == nullptr || slot->fd < 0) return DosError(kDosInvalidHandle);
  if (FaultPlanted(FaultPoint::Read)) return Planted(FaultPoint::Read);
  if (slot->access == HostAccess::WriteOnly) return DosError(kDosAccessDenied);
  // The cache warm-up's probe rides on the scan's own read.
  bool cached = true;
  const HostTransfer transfer = WarmupProbesNextRead() ? HostReadAtIfCached(slot->fd, buffer, count, offset, cached)
                                                       : HostReadAt(slot->fd, buffer, count, offset);
  WarmupProbed(cached);
  read = static_cast<std::uint32_t>(transfer.count);
  return transfer.error != 0 ? DosFailureOfErrno(transfer.error) : kDosSuccess;
}

DosFailure DosWrite(std::int16_t number, std::int64_t offset, const char* buffer, std::uint32_t count,
                    std::uint32_t& written) {
  written = 0;
  OpenSlot* slot = SlotOf(number);
  if (slot == nullptr || slot->fd < 0) return DosError(kDosInvalidHandle);
  std::uint32_t wanted = count;
  if (FaultPlanted(FaultPoint::Write)) {
    if (PlantedDosCode(FaultPoint::Write) != 0) return Planted(FaultPoint::Write);
    wanted = count / 2;
  }
  if (slot->access != HostAccess::ReadOnly) {
    const DosFailure unconfirmed = ConfirmForWriting(*slot);
    if (IsFailure(unconfirmed)) return unconfirmed;
  }
  if (slot->access == HostAccess::ReadOnly) return slot->writeRefusal;
  const HostTransfer transfer = HostWriteAt(slot->fd, buffer, wanted, offset);
  written = static_cast<std::uint32_t>(transfer.count);
  // Written: every byte asked for went in (a write of nothing included). A
  // write that the host refused, whole or in part, leaves the stamp as it
  // was, which the host may have moved when the write began: the caller
  // reports it as failed, and a failed write changes no stamp.
  if (transfer.count == count && transfer.error == 0) {
    slot->written = true;
  } else if (!slot->written) {
    HostSetModified(slot->fd, slot->openedSeconds, slot->openedNanoseconds);
  }
  if (transfer.error != 0 && !EndsWriteShort(transfer.error)) return DosFailureOfErrno(transfer.error);
  return kDosSuccess;
}

DosFailure DosClose(std::int16_t number) {
  OpenSlot* slot = SlotOf(number);
  if (slot == nullptr) return DosError(kDosInvalidHandle);
  if (FaultPlanted(FaultPoint::Close)) return Planted(FaultPoint::Close);
  // After a failed close the host has released the descriptor already
  // (Linux does): closing the number again only frees it.
  const int result = Release(*slot);
  if (result != 0) return DosFailureOfErrno(-result);
  *slot = OpenSlot{};
  --slotsInUse;
  return kDosSuccess;
}

void DosCloseAll() {
  for (OpenSlot& slot : slots) {
    if (!slot.inUse) continue;
    Release(slot);
    slot = OpenSlot{};
  }
  slotsInUse = 0;
}

bool DosPathHeldOpen(const Bytes& path) {
  if (slotsInUse == 0) return false;
  ResolvedPath resolved;
  std::uint32_t id = kNoEntry;
  if (IsFailure(ResolveEntry(path, resolved, id))) return false;
  const int directoryFd = DirectoryFd(resolved.directory);
  HostFileInfo info;
  const DirTable& table = TableOf(resolved.directory);
  if (directoryFd < 0 || HostStatAt(directoryFd, HostNameOf(table, table.entries[id]), info) != 0) return false;
  for (const OpenSlot& slot : slots) {
    if (slot.inUse && slot.device == info.device && slot.inode == info.inode) return true;
  }
  return false;
}
