/*
 * Words a trapped error as a hint that says what failed, in which step and on which file.
 * ErrorHint() first tries the move failures that have a fuller explanation, then falls back on a
 * general sentence made from ErrorMeaning() and either the step or the place in the run. The file
 * is not passed in: it is read from PathPrefix and CurrentName, and the target from the
 * destination settings, so the call has to come while these still belong to the file that failed.
 */
#include "scan/error_hints.h"

#include "platform/base/run_time_error.h"
#include "platform/console/hints.h"
#include "platform/file_services.h"
#include "platform/int21/dos_form.h"
#include "scan/program_state.h"

namespace {

// The destination of a move unit; nullptr for any other unit.
const Bytes* MoveDestination(Unit unit) {
  // Beyond finding the directory, a result other than nullptr serves as the test for "this unit is
  // a move" in StepOf() and ErrorHint(). A new move unit must be added here, or its failures lose
  // their target and their special hints.
  switch (unit) {
    case Unit::Low350Move:
    case Unit::Low200Move: return &DestEga;
    case Unit::Low480Move: return &DestVga;
    case Unit::High200Move: return &DestMcga;
    case Unit::LowOtherMove:
    case Unit::HighOtherMove: return &DestSvga;
    default: return nullptr;
  }
}

// The DOS path and, where it is not simply the DOS path written the Linux
// way, the host path behind it.
std::string WithHostPath(const Bytes& dosPath) {
  // An empty host path means that there is nothing to add, so the DOS path stands alone.
  const std::string host = HostPathOfDosPath(dosPath);
  // Drops the drive and turns the backslashes: C:\PICS\A.GIF becomes /PICS/A.GIF. If that equals
  // the host path, showing it would tell the reader nothing; a host path such as /home/me/a.gif is
  // added in brackets.
  std::string plain = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath.substr(2) : dosPath;
  for (char& c : plain) {
    if (c == '\\') c = '/';
  }
  if (host.empty() || host == plain) return dosPath;
  return dosPath + " (" + host + ")";
}

// The step of the file in hand that `unit` is, as a verb; empty for a unit
// that no file is in hand for.
std::string StepOf(Unit unit) {
  if (MoveDestination(unit) != nullptr) return "moving";
  switch (unit) {
    case Unit::OpenFile: return "opening";
    case Unit::ReadHeader: return "reading";
    case Unit::WriteHeader: return "writing back";
    case Unit::CloseFile: return "closing";
    case Unit::TakeName: return "taking the name of";
    default: break;
  }
  // Compares positions in the enumeration, so every unit declared between these two counts as part
  // of the report line. Units must not be put in between or reordered without regard to this.
  if (unit >= Unit::BuildNameField && unit <= Unit::PrintReport) return "making the report line of";
  return std::string();
}

// Asked only when StepOf() gives nothing. It too goes by the order of declaration: what precedes
// StartSearch is start-up, and everything from ParamFindKey on is command-line reading.
std::string PlaceOf(Unit unit) {
  if (unit < Unit::StartSearch) return "in the start-up";
  if (unit == Unit::StartSearch) return "starting the search";
  if (unit == Unit::ContinueSearch) return "continuing the search";
  if (unit >= Unit::ParamFindKey) return "reading the command line";
  return "in the scan";
}

}  // namespace

std::string ErrorMeaning(std::int16_t number) {
  switch (number) {
    case kErrIllegalFunctionCall: return "illegal function call: the system refused the step";
    case kErrOutOfStringSpace: return "out of string space";
    case kErrDeviceFault: return "device fault";
    case kErrBadFileNumber: return "file not open: opening it failed";
    case kErrFileNotFound: return "file not found";
    case kErrFileAlreadyOpen: return "file already open";
    case kErrDeviceIo: return "device I/O error";
    case kErrFileAlreadyExists: return "file already exists";
    case kErrDiskFull: return "disk full";
    case kErrBadFileName: return "bad file name";
    case kErrTooManyFiles: return "too many files";
    case kErrDeviceUnavailable: return "no such drive";
    case kErrPermissionDenied:
      return "permission denied: another program holds the file, or the disk is read-only";
    case kErrDiskNotReady: return "disk not ready";
    case kErrDiskMedia: return "disk media error";
    case kErrRenameAcrossDisks: return "target on another drive";
    case kErrPathFileAccess: return "access refused";
    case kErrPathNotFound: return "path not found";
    // Numbers without a text of their own still get words, so the brackets in the hint are never
    // empty.
    default: return "unknown error";
  }
}

void ErrorHint(std::int16_t number, Unit failurePoint) {
  if (!HintsActive()) return;
  try {
    const Bytes path = Concat(PathPrefix, CurrentName);
    const Bytes* destination = MoveDestination(failurePoint);
    // Must come before the next test, which has the same number and would claim that both files
    // stay as they are, although the source has already gone.
    if (number == kErrFileAlreadyExists && destination != nullptr &&
        MovedToTargetMeanwhile(path, Concat(*destination, CurrentName))) {
      const Bytes target = Concat(*destination, CurrentName);
      Hint("unable to move, moved meanwhile",
           "'Unable to move' " + WithHostPath(path) +
               ": the file is no longer there, as another run or program has just moved it to " +
               WithHostPath(target) + ", so nothing stays behind");
      return;
    }
    if (number == kErrFileAlreadyExists && destination != nullptr) {
      Hint("unable to move", "'Unable to move' " + WithHostPath(path) + ": " +
                                 Concat(*destination, CurrentName) +
                                 " exists already (or a file of that short name), so both stay as they are");
      return;
    }
    // The number alone also covers other refusals; the extended code of the last file failure is
    // what singles out the lock.
    if (number == kErrPermissionDenied && destination != nullptr &&
        LastFileFailure().extended == kDosLockViolation) {
      const Bytes target = Concat(*destination, CurrentName);
      const std::size_t lastBackslash = target.rfind('\\');
      // The folder as a path of its own: the drive's root keeps its backslash.
      Bytes folder = lastBackslash == Bytes::npos ? Bytes(".") : target.substr(0, lastBackslash);
      // A bare C: would mean the current directory of that drive, so the backslash is put back to
      // name the root. The same step turns the empty text left by \CAR.GIF into "\".
      if (folder.empty() || folder.back() == ':') folder += '\\';
      Hint("error 70 (the destination folder's lock was not had) moving",
           "error 70 (the destination folder's lock was not had) moving " + WithHostPath(path) + " to " +
               target + ": another program held the lock of the folder " + WithHostPath(folder) +
               " for the " + std::to_string(kMoveLockWaitMs / 1000) +
               " seconds a move waits for it (later moves into it wait " + std::to_string(kMoveLockRetryMs) +
               " ms), so the file stays where it is and the scan goes on");
      return;
    }
    const std::string step = StepOf(failurePoint);
    // Leaves the file out, so the same error in the same step has the same first argument for
    // Hint() whichever file it hit. The text below begins with it and adds the names.
    const std::string kind = "error " + std::to_string(number) + " (" + ErrorMeaning(number) + ") " +
                             (step.empty() ? PlaceOf(failurePoint) : step);
    std::string text = kind;
    // Without a step there is no file in hand, and PathPrefix and CurrentName would name one that
    // had no part in the error.
    if (!step.empty()) {
      text += " " + WithHostPath(path);
      if (destination != nullptr) text += " to " + Concat(*destination, CurrentName);
    }
    // For a move this number can mean that the file system lacks a way to move without
    // overwriting, which "illegal function call" would not tell the user.
    if (number == kErrIllegalFunctionCall && destination != nullptr) {
      text +=
          "; where a file system offers no move that cannot replace another file (no rename that refuses "
          "an existing name, no hard links that can be checked), PRUVO moves nothing";
    }
    Hint(kind, text);
  } catch (...) {
    // A hint that cannot be made is lost; the program's own line stands.
  }
}
