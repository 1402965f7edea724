#include "platform/dosfs/names/dos_errors.h"

#include <array>
#include <cerrno>

#include "platform/base/run_time_error.h"

namespace {

// One row of the table: a host errno and what DOS would have answered.
struct ErrnoRow {
  int hostErrno;
  DosFailure failure;
  DosFailure onTheWay;  // the same failure met on the way to the last part
  bool endsWriteShort;  // a write stopped by it has only written less
};

constexpr DosFailure kRefusedByLock{kDosAccessDenied, kDosLockViolation};
constexpr DosFailure kRefusedBySharing{kDosAccessDenied, kDosSharingViolation};

constexpr ErrnoRow Row(int hostErrno, DosFailure failure) {
  return ErrnoRow{hostErrno, failure, failure, false};
}

// A missing entry is a missing file at the last part and a missing
// directory on the way to it.
constexpr ErrnoRow MissingRow(int hostErrno) {
  return ErrnoRow{hostErrno, DosError(kDosFileNotFound), DosError(kDosPathNotFound), false};
}

// A full disk, an exhausted quota or a file grown to its limit take less of
// a write than asked: the count tells it, as DOS tells it. Elsewhere (a
// move that needs a new directory block) they are a full disk.
constexpr ErrnoRow ShortWriteRow(int hostErrno) {
  return ErrnoRow{hostErrno, DosError(kDosDiskFull), DosError(kDosDiskFull), true};
}

// Another holder of the file shows as access denied with a sharing or lock
// violation as the extended code, which is how DOS reports a file that
// another program has open or locked. A running program (ETXTBSY) shares
// its file; a busy mount point or a lease (EWOULDBLOCK on a non-blocking
// open) is a lock. Only refusals that the host really gives appear here.
constexpr std::array kRows = {
    MissingRow(ENOENT),
    Row(ENOTDIR, DosError(kDosPathNotFound)),
    Row(ENAMETOOLONG, DosError(kDosPathNotFound)),
    Row(ELOOP, DosError(kDosPathNotFound)),
    Row(EMFILE, DosError(kDosTooManyOpenFiles)),
    Row(ENFILE, DosError(kDosTooManyOpenFiles)),
    Row(EACCES, DosError(kDosAccessDenied)),
    Row(EPERM, DosError(kDosAccessDenied)),
    Row(EISDIR, DosError(kDosAccessDenied)),
    Row(EEXIST, DosError(kDosAccessDenied)),
    Row(ENOTEMPTY, DosError(kDosAccessDenied)),
    // No safe way to do it here: a move without an atomic no-replace
    // rename or hard links.
    Row(EOPNOTSUPP, DosError(kDosInvalidFunction)),
    Row(ETXTBSY, kRefusedBySharing),
    Row(EBUSY, kRefusedByLock),
    Row(EWOULDBLOCK, kRefusedByLock),
    Row(EBADF, DosError(kDosInvalidHandle)),
    Row(ENOMEM, DosError(kDosInsufficientMemory)),
    Row(EXDEV, DosError(kDosNotSameDevice)),
    Row(EROFS, DosError(kDosWriteProtected)),
    Row(ENXIO, DosError(kDosNotReady)),
    Row(ENODEV, DosError(kDosNotReady)),
    Row(ENOMEDIUM, DosError(kDosNotReady)),
    Row(EMEDIUMTYPE, DosError(kDosUnknownMedia)),
    Row(ESTALE, DosError(kDosGeneralFailure)),
    Row(EIO, DosError(kDosGeneralFailure)),
    ShortWriteRow(ENOSPC),
    ShortWriteRow(EDQUOT),
    ShortWriteRow(EFBIG),
};

const ErrnoRow* FindRow(int hostErrno) {
  for (const ErrnoRow& row : kRows) {
    if (row.hostErrno == hostErrno) return &row;
  }
  return nullptr;
}

// A DOS code that DOS raises through its critical-error interrupt.
bool IsDeviceFailure(std::uint16_t code) {
  return (code >= kDosWriteProtected && code <= kDosGeneralFailure) || code == kDosInvalidDiskChange;
}

std::int16_t DeviceFailureNumber(std::uint16_t code) {
  switch (code) {
    case kDosWriteProtected: return kErrPermissionDenied;
    case kDosUnknownUnit: return kErrDeviceUnavailable;
    case kDosNotReady: return kErrDiskNotReady;
    case kDosUnknownMedia: return kErrDiskMedia;
    case kDosWriteFault: return kErrDeviceFault;
    default: return kErrDeviceIo;
  }
}

bool NamesAnotherHolder(DosFailure failure) {
  return failure.extended == kDosSharingViolation || failure.extended == kDosLockViolation;
}

std::int16_t OpenNumber(DosFailure failure) {
  switch (failure.code) {
    case kDosFileNotFound: return kErrFileNotFound;
    case kDosPathNotFound: return kErrPathNotFound;
    case kDosInvalidDrive: return kErrDeviceUnavailable;
    case kDosInvalidName: return kErrBadFileName;
    case kDosAccessDenied:
      // Every access refused: the extended code tells a holder or a
      // write-protected disk from a plain refusal.
      return NamesAnotherHolder(failure) || failure.extended == kDosWriteProtected ? kErrPermissionDenied
                                                                                   : kErrPathFileAccess;
    default:
      // Too many open files, and a sharing violation that the open reports
      // as its code rather than as the extended code, included.
      return kErrPathFileAccess;
  }
}

std::int16_t TransferNumber(DosFailure failure) {
  if (failure.code == kDosInvalidHandle) return kErrBadFileNumber;
  return NamesAnotherHolder(failure) ? kErrPermissionDenied : kErrPathFileAccess;
}

std::int16_t CloseNumber(DosFailure failure) {
  if (failure.code == kDosInvalidHandle) return 0;
  return NamesAnotherHolder(failure) ? kErrPermissionDenied : kErrPathFileAccess;
}

std::int16_t RenameNumber(DosFailure failure) {
  if (NamesAnotherHolder(failure)) return kErrPermissionDenied;
  if (failure.extended == kDosLinkNotMoved) return kErrPathFileAccess;
  switch (failure.code) {
    case kDosFileNotFound: return kErrFileNotFound;
    case kDosPathNotFound: return kErrPathNotFound;
    case kDosAccessDenied: return kErrFileAlreadyExists;
    case kDosInvalidDrive: return kErrDeviceUnavailable;
    case kDosNotSameDevice: return kErrRenameAcrossDisks;
    case kDosInvalidName: return kErrBadFileName;
    default: return kErrIllegalFunctionCall;
  }
}

}  // namespace

DosFailure DosFailureOfErrno(int hostErrno, PathStep step) {
  const ErrnoRow* row = FindRow(hostErrno);
  if (row == nullptr) return DosError(kDosGeneralFailure);
  return step == PathStep::OnTheWay ? row->onTheWay : row->failure;
}

bool EndsWriteShort(int hostErrno) {
  const ErrnoRow* row = FindRow(hostErrno);
  return row != nullptr && row->endsWriteShort;
}

std::int16_t RunTimeNumberOf(FileOperation operation, DosFailure failure) {
  if (!IsFailure(failure)) return 0;
  if (IsDeviceFailure(failure.code)) return DeviceFailureNumber(failure.code);
  switch (operation) {
    case FileOperation::Open: return OpenNumber(failure);
    case FileOperation::Read:
    case FileOperation::Write: return TransferNumber(failure);
    case FileOperation::Close: return CloseNumber(failure);
    case FileOperation::Rename: return RenameNumber(failure);
  }
  return kErrIllegalFunctionCall;
}
