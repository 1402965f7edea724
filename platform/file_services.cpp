#include "platform/file_services.h"

#include <algorithm>
#include <vector>

#include "platform/base/run_time_error.h"
#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/dosfs/cache_warmup.h"
#include "platform/dosfs/dos_files.h"
#include "platform/dosfs/dos_rename.h"
#include "platform/dosfs/names/dos_errors.h"

namespace {

DosFailure lastFailure = kDosSuccess;

// The target directories (as the DOS paths of moves name them, upper-cased)
// whose lock another process held for a whole wait.
std::vector<Bytes> foldersLockNotHad;

void RaiseFor(FileOperation operation, DosFailure failure) {
  const std::int16_t number = RunTimeNumberOf(operation, failure);
  if (number == 0) return;
  lastFailure = failure;
  RaiseError(number);
}

// Asked between the tries of a wait for a lock. What the console holds is
// shown before the pause, as before any wait.
bool StopWaitingForLock() {
  ConsoleFlush();
  return EscapeWaiting();
}

// The run-time layer's own checks, made before DOS is asked, as the
// runtime of a DOS program makes them.
void CheckTransfer(std::int16_t fileNumber, std::int32_t position, std::int32_t count) {
  if (!FileNumberInUse(fileNumber)) RaiseError(kErrBadFileNumber);
  if (position < 1 || count < 0) RaiseError(kErrIllegalFunctionCall);
}

}  // namespace

void DeclareFileUse(FileUse use) { DosDeclareFileUse(use); }

std::int16_t FreeFileNumber() { return LowestFreeFileNumber(); }

void OpenFile(const Bytes& path, std::int16_t fileNumber) {
  if (path.empty() || fileNumber < 1 || fileNumber > kLastFileNumber) RaiseError(kErrBadFileNumber);
  if (FileNumberInUse(fileNumber)) RaiseError(kErrFileAlreadyOpen);
  RaiseFor(FileOperation::Open, DosOpen(path, fileNumber));
}

std::int32_t ReadAt(std::int16_t fileNumber, std::int32_t position, char* buffer, std::int32_t count) {
  CheckTransfer(fileNumber, position, count);
  std::uint32_t read = 0;
  RaiseFor(FileOperation::Read,
           DosRead(fileNumber, position - 1, buffer, static_cast<std::uint32_t>(count), read));
  return static_cast<std::int32_t>(read);
}

void WriteAt(std::int16_t fileNumber, std::int32_t position, const char* buffer, std::int32_t count) {
  CheckTransfer(fileNumber, position, count);
  std::uint32_t written = 0;
  RaiseFor(FileOperation::Write,
           DosWrite(fileNumber, position - 1, buffer, static_cast<std::uint32_t>(count), written));
  // DOS tells a full disk by the count alone.
  if (written < static_cast<std::uint32_t>(count)) RaiseError(kErrDiskFull);
}

void CloseFile(std::int16_t fileNumber) { RaiseFor(FileOperation::Close, DosClose(fileNumber)); }

void CloseAllFiles() {
  WarmupShutdown();
  DosCloseAll();
}

void RenameFile(const Bytes& from, const Bytes& to) {
  if (DosPathHeldOpen(from) || DosPathHeldOpen(to)) RaiseError(kErrFileAlreadyOpen);
  // The target's folder is named only once some folder's lock was not had.
  const auto folder = [&to] { return UpperAscii(to.substr(0, to.find_last_of("\\:") + 1)); };
  const bool refusedBefore =
      !foldersLockNotHad.empty() &&
      std::find(foldersLockNotHad.begin(), foldersLockNotHad.end(), folder()) != foldersLockNotHad.end();
  const LockWait wait{refusedBefore ? kMoveLockRetryMs : kMoveLockWaitMs, StopWaitingForLock};
  const DosFailure failure = DosRename(from, to, wait);
  if (!refusedBefore && failure.extended == kDosLockViolation) foldersLockNotHad.push_back(folder());
  RaiseFor(FileOperation::Rename, failure);
}

DosFailure LastFileFailure() { return lastFailure; }
