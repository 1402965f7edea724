#include "platform/dos_rename.h"

#include <string>

#include "platform/dir_cache.h"
#include "platform/dos_names.h"
#include "platform/dos_paths.h"
#include "platform/drives.h"
#include "platform/fault_seam.h"
#include "platform/host_fs.h"

namespace {

// The drive a path names: a letter and a colon at its start (upper-cased),
// or the default drive.
char DriveOf(const Bytes& path) {
  if (path.size() < 2 || path[1] != ':') return kDefaultDrive;
  const char letter = path[0];
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? letter : kDefaultDrive;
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

// What the name holds itself, just before it is moved: a regular file, or
// a link that still leads to its file from the target directory (one whose
// text is an absolute path, or any link that stays in its directory). A
// directory or anything else put there since is not moved; `held`
// receives what was seen, for the check after the move.
DosFailure CheckObject(int fromFd, const char* name, bool sameDirectory, HostFileInfo& held) {
  const int result = HostStatNoFollowAt(fromFd, name, held);
  if (result != 0) return DosFailureOfErrno(-result);
  if (held.kind == HostKind::Directory) return DosError(kDosAccessDenied);
  if (!held.link) return held.kind == HostKind::Regular ? kDosSuccess : DosError(kDosFileNotFound);
  if (sameDirectory) return kDosSuccess;
  std::string text;
  if (HostReadLinkAt(fromFd, name, text) != 0 || text.empty() || text[0] != '/') {
    return DosFailure{kDosAccessDenied, kDosLinkNotMoved};
  }
  return kDosSuccess;
}

// After the move: the target name must hold what was checked. Whatever
// else was moved (swapped in between the check and the rename) goes back
// where it was, and the move answers as for a file that went away.
DosFailure CheckMoved(int fromFd, const char* fromName, int toFd, const char* toName, const HostFileInfo& held) {
  HostFileInfo moved;
  if (HostStatNoFollowAt(toFd, toName, moved) == 0 && moved.device == held.device && moved.inode == held.inode) {
    return kDosSuccess;
  }
  HostRenameNoReplace(toFd, toName, fromFd, fromName);
  return DosError(kDosFileNotFound);
}

// The target exists when the name, as the program gave it, reaches an
// entry of the target directory the way an open would reach it: its DOS
// name, a whole host name that differs only in letter case, or the cut
// name's DOS name.
bool TargetExists(TableId directory, const Bytes& part) { return LookupInDirectory(directory, part) != kNoEntry; }

}  // namespace

DosFailure DosRename(const Bytes& from, const Bytes& to) {
  if (FaultPlanted(FaultPoint::Rename)) return DosError(PlantedDosCode(FaultPoint::Rename));
  const DosFailure early = CheckNamesAndDrives(from, to);
  if (IsFailure(early)) return early;

  ResolvedPath source;
  std::uint32_t id = kNoEntry;
  DosFailure failure = ResolveCheckedEntry(from, source, id);
  if (IsFailure(failure)) return failure;
  failure = CheckSource(source.directory, TableOf(source.directory).entries[id]);
  if (IsFailure(failure)) return failure;

  ResolvedPath target;
  failure = ResolveCheckedDirectory(to, target);
  if (IsFailure(failure)) return failure;
  if (target.namesRoot || target.lastPart.empty()) return DosError(kDosPathNotFound);

  if (TargetExists(target.directory, target.lastPart)) return DosError(kDosAccessDenied);
  const Bytes dosName = CutToEightThree(target.lastPart);

  // Copied: the tables' name texts may grow while the names are in use.
  const DirEntry& moving = TableOf(source.directory).entries[id];
  const std::string sourceName(HostNameView(TableOf(source.directory), moving));
  const HostKind kind = moving.kind;
  const std::string targetName = dosName == DosNameOf(moving) ? sourceName : dosName;

  const int fromFd = DirectoryFd(source.directory);
  if (fromFd < 0) return DosFailureOfErrno(-fromFd, PathStep::OnTheWay);
  const int toFd = DirectoryFd(target.directory);
  if (toFd < 0) return DosFailureOfErrno(-toFd, PathStep::OnTheWay);
  HostFileInfo held;
  failure = CheckObject(fromFd, sourceName.c_str(), target.directory == source.directory, held);
  if (IsFailure(failure)) return failure;
  const int result = HostRenameNoReplace(fromFd, sourceName.c_str(), toFd, targetName.c_str());
  if (result != 0) return DosFailureOfErrno(-result);
  failure = CheckMoved(fromFd, sourceName.c_str(), toFd, targetName.c_str(), held);
  if (IsFailure(failure)) return failure;

  MarkGone(TableOf(source.directory), id);
  // Shown under the name the program gave it, when that is a DOS name as it
  // stands; otherwise (a blank, a byte past 7Fh) under an alias, as a
  // directory read afresh would show it.
  AddEntry(TableOf(target.directory), targetName, kind, IsShortName(dosName) ? std::string_view(dosName) : "");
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
