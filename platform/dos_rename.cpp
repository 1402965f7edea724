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
  const int result = HostRenameNoReplace(fromFd, sourceName.c_str(), toFd, targetName.c_str());
  if (result != 0) return DosFailureOfErrno(-result);
  failure = CheckMoved(fromFd, sourceName.c_str(), toFd, targetName.c_str(), target.directory == source.directory);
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
