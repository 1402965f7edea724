#include "platform/dosfs/dos_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>

#include "platform/dosfs/cache_warmup.h"
#include "platform/dosfs/delivered.h"
#include "platform/dosfs/dos_paths.h"
#include "platform/dosfs/tables/dir_cache.h"
#include "platform/host/host_fs.h"

namespace {

// How many bytes of a read a file number keeps, to tell at its first write
// whether the file still holds what was read.
constexpr std::size_t kRememberedBytes = 16;

struct OpenSlot {
  bool inUse = false;
  int fd = -1;                               // -1 once a failed close has released it
  HostAccess access = HostAccess::ReadOnly;  // as DOS granted it
  // The descriptor itself may write: a file is opened on the host for
  // reading only, unless DOS granted writing only, and opened again for
  // writing at its first write.
  bool hostWritable = false;
  // Locked against other holders (HostLockForWriting); from before the
  // first read when the lock was taken at the open.
  bool locked = false;
  // The first write's preparations are done: opened for writing, locked,
  // and the bytes read are still there.
  bool readyToWrite = false;
  bool link = false;  // reached through a symbolic link: never written
  bool written = false;
  DosFailure writeRefusal;  // why a file open for reading only may not be written
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t openedSeconds = 0;  // the stamp the file had when it was opened
  std::int64_t openedNanoseconds = 0;
  // Whether the descriptor itself was seen to be a regular file; one opened
  // as the search found it is, before the first write.
  bool confirmed = false;
  // Where the name is, for opening the file again where /proc is missing.
  TableId directory = kNoTable;
  std::uint32_t entry = kNoEntry;
  // The latest read before the first write: where, how many bytes, which.
  std::int64_t readOffset = 0;
  std::size_t readCount = 0;
  std::array<char, kRememberedBytes> readBytes{};
};

std::array<OpenSlot, kLastFileNumber + 1> slots;  // slot 0 unused
int slotsInUse = 0;
FileUse fileUse = FileUse::ReadOnly;

OpenSlot* SlotOf(std::int16_t number) {
  if (number < 1 || number > kLastFileNumber) return nullptr;
  OpenSlot& slot = slots[static_cast<std::size_t>(number)];
  return slot.inUse ? &slot : nullptr;
}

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
  if (slot.written) HostStampNow(slot.fd);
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

constexpr DosFailure kLockedByAnother{kDosAccessDenied, kDosLockViolation};

// Whether the file still holds, where this number last read, the bytes it
// read then: a write through the number must not undo a change that another
// program made in between.
bool StillAsRead(const OpenSlot& slot, int fd) {
  if (slot.readCount == 0) return true;
  std::array<char, kRememberedBytes> now{};
  const HostTransfer transfer = HostReadAt(fd, now.data(), slot.readCount, slot.readOffset);
  return transfer.error == 0 && static_cast<std::size_t>(transfer.count) == slot.readCount &&
         std::equal(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(slot.readCount),
                    slot.readBytes.begin());
}

// The first write through a number that DOS granted writing: the file is
// opened again for writing (the very file, not its name), which the host
// may refuse as it would have refused the open, and then the refusal
// stands as for a file opened for reading only; it is locked against every
// other holder for the rest of its time open; and it must still hold what
// was read through the number. A file another program holds locked, or
// changed since the read, is not written: a lock violation.
DosFailure PrepareForWriting(OpenSlot& slot) {
  if (slot.readyToWrite) return kDosSuccess;
  const DosFailure unconfirmed = ConfirmForWriting(slot);
  if (IsFailure(unconfirmed)) return unconfirmed;
  if (slot.access == HostAccess::ReadOnly) return slot.writeRefusal;
  int fd = slot.fd;
  if (!slot.hostWritable) {
    // The name serves only where /proc is missing.
    const int directoryFd = slot.directory != kNoTable ? DirectoryFd(slot.directory) : -1;
    const char* name = nullptr;
    if (directoryFd >= 0 && slot.entry < TableOf(slot.directory).entries.size()) {
      name = HostNameOf(TableOf(slot.directory), TableOf(slot.directory).entries[slot.entry]);
    }
    fd = HostReopen(slot.fd, directoryFd, name, HostAccess::ReadWrite);
    if (fd < 0) {
      const DosFailure failure = DosFailureOfErrno(-fd);
      if (FallsBack(failure)) {
        slot.access = HostAccess::ReadOnly;
        slot.writeRefusal = failure;
      }
      return failure;
    }
  }
  // A read that the lock did not cover must still hold.
  DosFailure failure = kDosSuccess;
  if (!slot.locked) {
    const int locked = HostLockForWriting(fd);
    if (locked != 0) failure = DosFailureOfErrno(-locked);
    if (!IsFailure(failure) && !StillAsRead(slot, fd)) failure = kLockedByAnother;
  }
  if (fd != slot.fd) {
    if (IsFailure(failure)) {
      HostClose(fd);
      return failure;
    }
    HostClose(slot.fd);
    slot.fd = fd;
    slot.hostWritable = true;
  }
  if (IsFailure(failure)) return failure;
  slot.locked = true;
  slot.readyToWrite = true;
  return kDosSuccess;
}

// Opens `name` for `access` on the host: a file the search has just found
// without a second look before the open (the open cannot wait on whatever
// may have taken its place); opened for reading, its descriptor is
// confirmed at the first write, opened for writing, at once, before it is
// locked or read (HostOpenFileAt: anything but a regular file is closed
// again unused). A link, which those opens refuse, and a file named alone
// are looked at first (HostOpenCheckedAt), which follows a link only to
// read. `delivered` is cleared when the object was looked at, and `info`
// then receives what it is; a link met by an open for writing answers
// -ELOOP with `info.link` set.
int OpenOnHost(int directoryFd, const char* name, HostAccess access, bool& delivered, HostFileInfo& info) {
  if (delivered) {
    if (access != HostAccess::ReadOnly) {
      // Opened to be written back: its close stamps both of its times, so
      // the read's own move of the access time would only be overwritten.
      // Should the write fail, the access time stays as it was, as the
      // modification time does.
      const bool writtenBack = fileUse == FileUse::ReadAndWriteBack && access == HostAccess::ReadWrite;
      const HostAccessTime accessTime =
          writtenBack && info.ownedByUser ? HostAccessTime::Leave : HostAccessTime::Update;
      HostFileInfo opened;
      const int fd = HostOpenFileAt(directoryFd, name, access, opened, HostLinks::Refuse, accessTime);
      if (fd >= 0) {
        info = opened;
        delivered = false;
      }
      if (fd != -ELOOP) return fd;
    } else {
      const int fd = HostOpenFoundAt(directoryFd, name, access);
      if (fd != -ELOOP) return fd;
    }
    delivered = false;
  }
  const HostLinks links = access == HostAccess::ReadOnly ? HostLinks::Follow : HostLinks::Refuse;
  return HostOpenCheckedAt(directoryFd, name, access, info, links);
}

}  // namespace

void DosDeclareFileUse(FileUse use) { fileUse = use; }

std::int16_t LowestFreeFileNumber() {
  for (std::int16_t number = 1; number <= kLastFileNumber; ++number) {
    if (!slots[static_cast<std::size_t>(number)].inUse) return number;
  }
  return kLastFileNumber + 1;
}

bool FileNumberInUse(std::int16_t number) { return SlotOf(number) != nullptr; }

DosFailure DosOpen(const Bytes& path, std::int16_t number) {
  if (number < 1 || number > kLastFileNumber) return DosError(kDosInvalidHandle);
  TableId directory = kNoTable;
  std::uint32_t id = kNoEntry;
  const DosFailure resolveFailure = ResolveEntry(path, directory, id);
  if (IsFailure(resolveFailure)) return resolveFailure;
  DirTable& table = TableOf(directory);
  DirEntry& entry = table.entries[id];
  if (entry.kind == HostKind::Directory) return DosError(kDosAccessDenied);
  if (entry.hidden || entry.kind == HostKind::Other) return DosError(kDosFileNotFound);
  const int directoryFd = DirectoryFd(directory);
  if (directoryFd < 0) return DosFailureOfErrno(-directoryFd, PathStep::OnTheWay);
  const char* name = HostNameOf(table, entry);
  // What the file is: as the search that has just delivered it saw it, or
  // as the open looks at it before it opens it, so that no FIFO or device
  // is ever opened.
  HostFileInfo info;
  bool delivered = TakeDelivered(directory, id, info);
  if (delivered) {
    if (entry.kind == HostKind::Unresolved) entry.kind = info.kind;
    if (info.kind == HostKind::Directory) return DosError(kDosAccessDenied);
    if (info.kind != HostKind::Regular) return DosError(kDosFileNotFound);
  }

  // DOS asks for reading and writing, then writing only, then reading only.
  // The host is asked for writing only when the program means to write
  // (DosDeclareFileUse) and the file just found may be written; otherwise
  // for reading first, and the first write opens it again for writing
  // (PrepareForWriting). A file that may not be read is opened for writing
  // only, as DOS falls back to, except through a link, which is never
  // opened for writing. Either way the answers are those of DOS's order.
  const bool writeFirst = fileUse == FileUse::ReadAndWriteBack && delivered && info.writable;
  static constexpr std::array kWriteFirst{HostAccess::ReadWrite, HostAccess::WriteOnly, HostAccess::ReadOnly};
  static constexpr std::array kReadFirst{HostAccess::ReadOnly, HostAccess::WriteOnly};
  const std::span<const HostAccess> order =
      writeFirst ? std::span<const HostAccess>(kWriteFirst) : kReadFirst;
  HostAccess access = HostAccess::ReadOnly;
  int fd = -EACCES;
  DosFailure refusal = DosError(kDosAccessDenied);
  bool refused = false;
  for (const HostAccess asked : order) {
    access = asked;
    if (access != HostAccess::ReadOnly && (!info.writable || info.link)) continue;
    fd = OpenOnHost(directoryFd, name, access, delivered, info);
    if (fd >= 0) break;
    if (fd == -EISDIR) {
      if (entry.kind == HostKind::Unresolved) entry.kind = HostKind::Directory;
      return DosError(kDosAccessDenied);
    }
    // A link met by an open for writing is opened for reading only.
    if (fd == -ELOOP && info.link && access != HostAccess::ReadOnly) continue;
    const DosFailure failure = DosFailureOfErrno(-fd);
    if (!FallsBack(failure)) return failure;
    // All refused: the refusal of the open for reading, as DOS's last.
    if (!refused || access == HostAccess::ReadOnly) refusal = failure;
    refused = true;
  }
  if (fd < 0) return refusal;
  if (entry.kind == HostKind::Unresolved) entry.kind = HostKind::Regular;
  const bool hostWritable = access != HostAccess::ReadOnly;
  const HostAccess granted = access == HostAccess::WriteOnly ? access
                             : info.writable                 ? HostAccess::ReadWrite
                                                             : HostAccess::ReadOnly;
  // Locked before the first read when the pass is to write the file back:
  // the read and the write-back then cover one span of the lock.
  const bool locked = fileUse == FileUse::ReadAndWriteBack && hostWritable &&
                      granted != HostAccess::ReadOnly && HostLockForWriting(fd) == 0;
  // A file without write bits refuses as DOS refuses a read-only file; a
  // link refuses every write.
  slots[static_cast<std::size_t>(number)] = OpenSlot{.inUse = true,
                                                     .fd = fd,
                                                     .access = granted,
                                                     .hostWritable = hostWritable,
                                                     .locked = locked,
                                                     .link = info.link,
                                                     .writeRefusal = DosError(kDosAccessDenied),
                                                     .device = info.device,
                                                     .inode = info.inode,
                                                     .openedSeconds = info.modifiedSeconds,
                                                     .openedNanoseconds = info.modifiedNanoseconds,
                                                     .confirmed = !delivered,
                                                     .directory = directory,
                                                     .entry = id};
  ++slotsInUse;
  return kDosSuccess;
}

DosFailure DosRead(std::int16_t number, std::int64_t offset, char* buffer, std::uint32_t count,
                   std::uint32_t& read) {
  read = 0;
  OpenSlot* slot = SlotOf(number);
  if (slot == nullptr || slot->fd < 0) return DosError(kDosInvalidHandle);
  if (slot->access == HostAccess::WriteOnly) return DosError(kDosAccessDenied);
  // The cache warm-up's probe rides on the scan's own read.
  PageCacheAnswer cached = PageCacheAnswer::Cached;
  const HostTransfer transfer = WarmupProbesNextRead()
                                    ? HostReadAtIfCached(slot->fd, buffer, count, offset, cached)
                                    : HostReadAt(slot->fd, buffer, count, offset);
  WarmupProbed(cached);
  read = static_cast<std::uint32_t>(transfer.count);
  if (!slot->readyToWrite) {
    slot->readOffset = offset;
    slot->readCount = transfer.error != 0 ? 0 : std::min(static_cast<std::size_t>(read), kRememberedBytes);
    std::copy_n(buffer, slot->readCount, slot->readBytes.begin());
  }
  return transfer.error != 0 ? DosFailureOfErrno(transfer.error) : kDosSuccess;
}

DosFailure DosWrite(std::int16_t number, std::int64_t offset, const char* buffer, std::uint32_t count,
                    std::uint32_t& written) {
  written = 0;
  OpenSlot* slot = SlotOf(number);
  if (slot == nullptr || slot->fd < 0) return DosError(kDosInvalidHandle);
  if (slot->access == HostAccess::ReadOnly) return slot->writeRefusal;
  if (slot->link) return DosError(kDosAccessDenied);
  const DosFailure unprepared = PrepareForWriting(*slot);
  if (IsFailure(unprepared)) return unprepared;
  const HostTransfer transfer = HostWriteAt(slot->fd, buffer, count, offset);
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
  // A close that fails has let go of the host descriptor all the same
  // (Linux does, whatever close(2) answers), so the number is free either
  // way; kept in use, every failure would take one for the rest of the run.
  const int result = Release(*slot);
  slot->inUse = false;  // the open that takes the number again starts it afresh
  --slotsInUse;
  return result != 0 ? DosFailureOfErrno(-result) : kDosSuccess;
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
  TableId directory = kNoTable;
  std::uint32_t id = kNoEntry;
  if (IsFailure(ResolveEntry(path, directory, id))) return false;
  const int directoryFd = DirectoryFd(directory);
  HostFileInfo info;
  const DirTable& table = TableOf(directory);
  if (directoryFd < 0 || HostStatAt(directoryFd, HostNameOf(table, table.entries[id]), info) != 0)
    return false;
  for (const OpenSlot& slot : slots) {
    if (slot.inUse && slot.device == info.device && slot.inode == info.inode) return true;
  }
  return false;
}
