#include "platform/dosfs/dos_rename.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "platform/dosfs/cache_warmup.h"
#include "platform/dosfs/dos_paths.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/move_facts.h"
#include "platform/dosfs/names/dos_names.h"
#include "platform/dosfs/tables/dir_cache.h"
#include "platform/dosfs/tables/table_building.h"
#include "platform/host/host_fs.h"
#include "platform/host/safe_move.h"

namespace {

// The drive a path names: a letter and a colon at its start (upper-cased),
// or the default drive.
char DriveOf(const Bytes& path) {
  const char letter = DosDriveLetter(path);
  return letter != 0 ? letter : kDefaultDrive;
}

// The checks that need no disk, in the order DOS makes them: names, then
// drives.
DosFailure CheckNamesAndDrives(const Bytes& from, const Bytes& to) {
  if (BreaksNameRules(from, NameUse::OpenOrRename) || BreaksNameRules(to, NameUse::OpenOrRename)) {
    return DosError(kDosInvalidName);
  }
  const char fromDrive = DriveOf(from);
  const char toDrive = DriveOf(to);
  if (!DriveExists(fromDrive) || !DriveExists(toDrive)) return DosError(kDosInvalidDrive);
  return fromDrive == toDrive ? kDosSuccess : DosError(kDosNotSameDevice);
}

// Only a regular file (or a link to one) moves; a link is moved as the
// link it is.
DosFailure CheckSource(TableId directory, DirEntry& entry) {
  if (entry.kind == HostKind::Directory) return DosError(kDosAccessDenied);
  if (entry.hidden || entry.kind == HostKind::Other) return DosError(kDosFileNotFound);
  if (entry.kind == HostKind::Regular) return kDosSuccess;
  const int fd = DirectoryFd(directory);
  if (fd < 0) return DosFailureOfErrno(-fd, PathStep::OnTheWay);
  HostFileInfo info;
  const int result = HostStatAt(fd, HostNameOf(TableOf(directory), entry), info);
  if (result != 0) return DosFailureOfErrno(-result);
  if (info.kind == HostKind::Directory) return DosError(kDosAccessDenied);
  return info.kind == HostKind::Regular ? kDosSuccess : DosError(kDosFileNotFound);
}

// What the rename moved, looked at on the object at its new name: a
// regular file, or a link that still leads to its file from there (one
// whose text is an absolute path, or any link that stayed in its
// directory). Anything else (a directory or a FIFO put under the name just
// before the rename, a relative link moved away from its file) goes back
// where it was: a directory answers 5, a link kDosLinkNotMoved, anything
// else 2, as a file that went away.
DosFailure CheckMoved(int fromFd, const char* fromName, int toFd, const char* toName, bool sameDirectory) {
  HostFileInfo moved;
  DosFailure failure = DosError(kDosFileNotFound);
  if (HostStatNoFollowAt(toFd, toName, moved) == 0) {
    if (moved.kind == HostKind::Regular) return kDosSuccess;
    if (moved.link) {
      std::string text;
      if (sameDirectory || (HostReadLinkAt(toFd, toName, text) == 0 && !text.empty() && text[0] == '/')) {
        return kDosSuccess;
      }
      failure = DosFailure{kDosAccessDenied, kDosLinkNotMoved};
    } else if (moved.kind == HostKind::Directory) {
      failure = DosError(kDosAccessDenied);
    }
  }
  HostRenameNoReplace(toFd, toName, fromFd, fromName);
  return failure;
}

// The target exists when the name, as the program gave it, reaches an
// entry of the target directory the way an open would reach it: its DOS
// name, a whole host name that differs only in letter case, or the cut
// name's DOS name. Gives that entry, or kNoEntry.
std::uint32_t TargetEntry(TableId directory, const Bytes& part) { return LookupInDirectory(directory, part); }

// For a file that keeps its host name, the target exists when that host
// name meets an entry there (FindArrivalClash); the directory is read again
// first when the name is not found and it changed since. The alias the file
// shows where it is plays no part: aliases are numbered per directory.
// Gives the entry met, or kNoEntry.
std::uint32_t EntryMet(TableId directory, std::string_view hostName) {
  const std::uint32_t met = FindArrivalClash(TableOf(directory), hostName);
  if (met != kNoEntry || RereadIfChanged(directory) != DirectoryCheck::Reread) return met;
  return FindArrivalClash(TableOf(directory), hostName);
}

// Notes for the hints which entry held the target's name: the file itself
// when it was to go where it is.
void NoteEntryInTheWay(const ResolvedPath& source, std::uint32_t id, TableId directory, std::uint32_t met) {
  const MoveTrouble trouble =
      directory == source.directory && met == id ? MoveTrouble::SameFile : MoveTrouble::TargetTaken;
  std::string path = TableHostPath(directory);
  if (path.empty() || path.back() != '/') path += '/';
  NoteMoveTrouble(trouble, path + HostNameOf(TableOf(directory), TableOf(directory).entries[met]));
}

// True when cutting `part` to 8.3 would drop characters: a base longer
// than 8 or an extension longer than 3.
bool CutDropsCharacters(const Bytes& part) {
  const std::size_t dot = part.find('.');
  if (dot == Bytes::npos) return part.size() > 8;
  return dot > 8 || part.size() - dot - 1 > 3;
}

// The host name a file gets under a target name that the cut would shorten:
// every character kept. A target that is some text followed by the name the
// file was found under (as a destination without a backslash makes it) gets
// that text, upper-cased, followed by the file's whole host name; any other,
// its whole name as given, upper-cased.
std::string UncutHostName(const Bytes& targetPart, const Bytes& sourcePart, const std::string& sourceName) {
  const Bytes target = UpperAscii(targetPart);
  const Bytes source = UpperAscii(sourcePart);
  if (target.size() > source.size() &&
      target.compare(target.size() - source.size(), source.size(), source) == 0) {
    return target.substr(0, target.size() - source.size()) + sourceName;
  }
  return target;
}

// How the moved file is named on the host, and how the target is checked.
enum class TargetNaming {
  KeepsHostName,  // moved under the DOS name it shows
  AsCut,          // the target name cut to 8.3 loses nothing
  Uncut,          // the cut would lose characters: UncutHostName
};

// The check that the target is free, the rename and the tables' update: one
// step for every run of the program that moves into the same directory.
DosFailure CheckAndMove(const ResolvedPath& source, std::uint32_t id, const ResolvedPath& target, int fromFd,
                        int toFd) {
  const Bytes dosName = CutToEightThree(target.lastPart);
  // Copied: the tables' name texts may grow while the names are in use. A
  // file moved under the DOS name it shows keeps its host name.
  const DirEntry& moving = TableOf(source.directory).entries[id];
  const std::string sourceName(HostNameView(TableOf(source.directory), moving));
  const HostKind kind = moving.kind;
  TargetNaming naming = TargetNaming::AsCut;
  if (dosName == DosNameOf(moving)) {
    naming = TargetNaming::KeepsHostName;
  } else if (CutDropsCharacters(target.lastPart)) {
    naming = TargetNaming::Uncut;
  }
  std::string targetName = dosName;
  if (naming == TargetNaming::KeepsHostName) targetName = sourceName;
  if (naming == TargetNaming::Uncut) targetName = UncutHostName(target.lastPart, source.lastPart, sourceName);

  // An uncut name is refused where DOS would refuse the cut one, and where
  // its own host name meets an entry.
  std::uint32_t met = kNoEntry;
  switch (naming) {
    case TargetNaming::KeepsHostName: met = EntryMet(target.directory, targetName); break;
    case TargetNaming::AsCut: met = TargetEntry(target.directory, target.lastPart); break;
    case TargetNaming::Uncut:
      met = TargetEntry(target.directory, target.lastPart);
      if (met == kNoEntry) met = EntryMet(target.directory, targetName);
      break;
  }
  if (met != kNoEntry) {
    try {
      NoteEntryInTheWay(source, id, target.directory, met);
    } catch (...) {
      // The fact is lost; the answer stands.
    }
    return DosError(kDosAccessDenied);
  }
  const int result = HostRenameNoReplace(fromFd, sourceName.c_str(), toFd, targetName.c_str());
  if (result == -EXDEV) {
    NoteMoveTrouble(MoveTrouble::OtherFileSystem, TableHostPath(source.directory),
                    TableHostPath(target.directory));
  }
  if (result != 0) return DosFailureOfErrno(-result);
  const DosFailure moved =
      CheckMoved(fromFd, sourceName.c_str(), toFd, targetName.c_str(), target.directory == source.directory);
  if (IsFailure(moved)) return moved;

  MarkGone(TableOf(source.directory), id);
  // Shown under the name the program gave it, when that is a DOS name as it
  // stands; otherwise (a blank, a byte past 7Fh), and always for a file that
  // kept its host name or got an uncut one, under the name the target
  // directory gives it, as it would read afresh: an alias of its own there.
  // The source directory's aliases stay as they were.
  const bool namedAsGiven = naming == TargetNaming::AsCut && IsShortName(dosName);
  AddEntry(TableOf(target.directory), targetName, kind, namedAsGiven ? std::string_view(dosName) : "");
  // Names are looked up in vain in the directory a file moves into (each
  // move checks that its name is free there), rarely in the one it left.
  if (target.directory != source.directory) {
    NoteOwnChangeUnseen(source.directory);
    NoteOwnChange(target.directory);
  } else {
    NoteOwnChange(source.directory);
  }
  return kDosSuccess;
}

// The target directory's lock within `wait`: 0 when had, -EWOULDBLOCK when
// another process held it all the while (or `wait.stop` ended the wait),
// another negative errno when the file system keeps no such locks.
int LockWithin(int directoryFd, const LockWait& wait) {
  int result = HostLockDirectory(directoryFd);
  if (result != -EWOULDBLOCK || wait.limitMs <= 0) return result;
  const std::int64_t start = HostMonotonicMilliseconds();
  // Short pauses first: a run of the program holds the lock only for the
  // check of one name and one rename.
  int pauseMs = 1;
  for (;;) {
    if (wait.stop != nullptr && wait.stop()) return -EWOULDBLOCK;
    const std::int64_t left = wait.limitMs - (HostMonotonicMilliseconds() - start);
    if (left <= 0) return -EWOULDBLOCK;
    HostPauseMilliseconds(static_cast<int>(std::min<std::int64_t>(pauseMs, left)));
    pauseMs = std::min(pauseMs * 2, 20);
    result = HostLockDirectory(directoryFd);
    if (result != -EWOULDBLOCK) return result;
  }
}

}  // namespace

DosFailure DosRename(const Bytes& from, const Bytes& to, const LockWait& wait) {
  ForgetMoveTrouble();
  const DosFailure early = CheckNamesAndDrives(from, to);
  if (IsFailure(early)) return early;

  ResolvedPath source;
  std::uint32_t id = kNoEntry;
  DosFailure failure = ResolveCheckedEntry(from, source, id);
  if (IsFailure(failure)) return failure;
  failure = CheckSource(source.directory, TableOf(source.directory).entries[id]);
  if (IsFailure(failure)) return failure;

  // The target directory's changes are followed from its listing on.
  BeginWatches();
  ResolvedPath target;
  failure = ResolveCheckedDirectory(to, target);
  if (IsFailure(failure)) return failure;
  if (target.namesRoot || target.lastPart.empty()) return DosError(kDosPathNotFound);

  const int fromFd = DirectoryFd(source.directory);
  if (fromFd < 0) return DosFailureOfErrno(-fromFd, PathStep::OnTheWay);
  const int toFd = DirectoryFd(target.directory);
  if (toFd < 0) return DosFailureOfErrno(-toFd, PathStep::OnTheWay);
  // Under the target directory's lock another run's move into it is either
  // done, and its change of the directory seen (the table is read again when
  // a name is not found in it), or not begun; its change is never taken for
  // this run's own. Without locks (some network file systems) it moves
  // unlocked.
  FollowChanges(target.directory);
  WarmupBeforeRenameIn(fromFd);
  if (toFd != fromFd) WarmupBeforeRenameIn(toFd);
  const int lock = LockWithin(toFd, wait);
  if (lock == -EWOULDBLOCK) return DosFailure{kDosAccessDenied, kDosLockViolation};
  const bool locked = lock == 0;
  failure = CheckAndMove(source, id, target, fromFd, toFd);
  if (locked) HostUnlockDirectory(toFd);
  return failure;
}
