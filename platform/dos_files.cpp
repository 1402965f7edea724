#include "platform/dos_files.h"

#include <array>
#include <vector>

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

// A scan closes a file a moment after opening it. The descriptors of files
// that nothing was written to, whose close cannot fail in a way that
// matters, are closed on the host in batches, most of a batch in one call:
// at most kClosingBatch at a time, and only when the process may hold
// plenty of descriptors.
constexpr std::size_t kClosingBatch = 32;
constexpr std::size_t kDescriptorsForBatches = 256;
std::vector<int> closing;
int batchesAllowed = -1;  // not yet asked

bool BatchesAllowed() {
  if (batchesAllowed < 0) {
    batchesAllowed = HostDescriptorLimit() >= kDescriptorsForBatches ? 1 : 0;
    if (batchesAllowed != 0) closing.reserve(kClosingBatch);
  }
  return batchesAllowed != 0;
}

// Stamps a written file with the present date and time, explicitly: the
// kernel's own stamp of the write is not to be relied on (a write of
// nothing, or one that the disk cut short), then closes it.
int Release(OpenSlot& slot) {
  if (slot.fd < 0) return 0;
  if (!slot.written && BatchesAllowed()) {
    closing.push_back(slot.fd);
    slot.fd = -1;
    if (closing.size() >= kClosingBatch) HostCloseAll(closing);
    return 0;
  }
  if (slot.written) HostTouch(slot.fd);
  const int result = HostClose(slot.fd);
  slot.fd = -1;
  return result;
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
  // Checked before the open, so that open(2) never meets a FIFO or a
  // device: by the search that has just delivered the file, or here.
  HostFileInfo info;
  int openedAhead = -1;
  const bool delivered = TakeDelivered(resolved.directory, id, info, openedAhead);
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
    const int fd = openedAhead >= 0 ? openedAhead : HostOpenFileAt(directoryFd, name, access, opened);
    openedAhead = -1;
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
      if (delivered) NoteDeliveredOpened(access == HostAccess::ReadWrite);
      return kDosSuccess;
    }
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
  const HostTransfer transfer = HostReadAt(slot->fd, buffer, count, offset);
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
  if (slot->access == HostAccess::ReadOnly) return slot->writeRefusal;
  const HostTransfer transfer = HostWriteAt(slot->fd, buffer, wanted, offset);
  written = static_cast<std::uint32_t>(transfer.count);
  // Written: some bytes went in, or a write of nothing was asked for and
  // done. A write that the host refused whole leaves the file as it was,
  // its stamp included, which the host may have moved when the write began.
  if (transfer.count > 0 || (count == 0 && transfer.error == 0)) {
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
  // A close that fails has let go of the host descriptor all the same
  // (Linux does, whatever close(2) answers), so the number is free either
  // way; kept in use, every failure would take one for the rest of the run.
  const bool planted = FaultPlanted(FaultPoint::Close);
  const int result = Release(*slot);
  *slot = OpenSlot{};
  --slotsInUse;
  if (planted) return Planted(FaultPoint::Close);
  return result != 0 ? DosFailureOfErrno(-result) : kDosSuccess;
}

void DosCloseAll() {
  for (OpenSlot& slot : slots) {
    if (!slot.inUse) continue;
    Release(slot);
    slot = OpenSlot{};
  }
  slotsInUse = 0;
  HostCloseAll(closing);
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
