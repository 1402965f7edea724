/*
 * Translates between host paths and DOS paths and explains searches and moves that fail. A host
 * path is split into parts, matched to the deepest drive root and walked down one directory table
 * at a time; a DOS path goes through ResolveEntry or ResolveDirectory, which lead to a directory
 * table. Tables can hold entries marked gone, so lookups by host name test that mark before they
 * use an entry.
 */
#include "platform/int21/dos_form.h"

#include "platform/base/environment.h"

#include <cerrno>
#include <vector>

#include "platform/dosfs/dos_paths.h"
#include "platform/dosfs/drives.h"
#include "platform/dosfs/tables/dir_cache.h"
#include "platform/host/host_fs.h"

namespace {

// Works on the text alone: empty parts and . are dropped, .. removes the part before it and is
// ignored at the root. "/a/./b//../c" gives a, c.
std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t end = path.find('/', from);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(from, end - from);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = end + 1;
  }
  return parts;
}

bool HoldsWildcardCharacter(const std::string& part) { return part.find_first_of("*?") != std::string::npos; }

// The DOS name that directory `table` shows for host name `part`; kNoEntry
// in `entry` when it has no such entry.
Bytes DosNameIn(TableId table, const std::string& part, std::uint32_t& entry) {
  entry = kNoTable == table ? kNoEntry : FindHostName(TableOf(table), part);
  // An entry marked gone counts as absent, so its name is upper-cased as typed and the caller
  // descends no further.
  if (entry != kNoEntry && TableOf(table).entries[entry].gone) entry = kNoEntry;
  if (entry == kNoEntry) return UpperAscii(part);
  return Bytes(DosNameOf(TableOf(table).entries[entry]));
}

}  // namespace

Bytes DosFormOfHostPath(const std::string& hostPath) {
  std::string absolute = hostPath;
  if (absolute.empty() || absolute.front() != '/') {
    std::string workingDirectory;
    if (HostWorkingDirectory(workingDirectory) != 0) return Bytes();
    absolute = workingDirectory + "/" + absolute;
  }
  // Read from the path as typed, since SplitHostPath drops the empty part after a final slash; a
  // lone / does not count.
  const bool trailingSlash = hostPath.size() > 1 && hostPath.back() == '/';
  const std::vector<std::string> parts = SplitHostPath(absolute);

  // The deepest drive root that holds the path.
  char drive = 0;
  std::size_t rootDepth = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!DriveExists(letter)) continue;
    const std::vector<std::string> rootParts = SplitHostPath(DriveRoot(letter));
    // A root of equal depth does not replace the one found, so the earlier letter wins. For
    // /home/u/x with C: at /home and D: at /home/u, D: replaces C:, depth 2 over 1.
    if (rootParts.size() > parts.size() || (drive != 0 && rootParts.size() <= rootDepth)) continue;
    bool inside = true;
    for (std::size_t i = 0; i < rootParts.size() && inside; ++i) inside = rootParts[i] == parts[i];
    if (inside) {
      drive = letter;
      rootDepth = rootParts.size();
    }
  }
  if (drive == 0) return Bytes();

  Bytes form(1, drive);
  form += ":\\";
  TableId table = kNoTable;
  // Without a root table the path still gets its form, each part upper-cased as typed.
  if (IsFailure(RootTable(DriveRoot(drive), table))) table = kNoTable;
  for (std::size_t i = rootDepth; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (i > rootDepth) form += '\\';
    if (HoldsWildcardCharacter(parts[i])) {
      form += UpperAscii(parts[i]);
      // A wildcard names no one directory to look in, so the parts after it are upper-cased as
      // typed too.
      table = kNoTable;
      continue;
    }
    std::uint32_t entry = kNoEntry;
    form += DosNameIn(table, parts[i], entry);
    TableId child = kNoTable;
    // The last part is never opened as a directory, so it may name a file.
    if (!last && (entry == kNoEntry || IsFailure(ChildTable(table, entry, child)))) child = kNoTable;
    table = child;
  }
  // The bare root already ends in a backslash.
  if (trailingSlash && parts.size() > rootDepth) form += '\\';
  return form;
}

std::string HostPathOfDosPath(const Bytes& dosPath) {
  TableId directory = kNoTable;
  std::uint32_t entry = kNoEntry;
  if (IsFailure(ResolveEntry(dosPath, directory, entry)) || entry == kNoEntry) return std::string();
  std::string path = TableHostPath(directory);
  if (path.empty() || path.back() != '/') path += '/';
  path += HostNameOf(TableOf(directory), TableOf(directory).entries[entry]);
  return path;
}

Bytes CaseTwinShownName(const Bytes& dosPath, const std::string& hostName) {
  TableId directory = kNoTable;
  std::uint32_t reached = kNoEntry;
  if (IsFailure(ResolveEntry(dosPath, directory, reached)) || reached == kNoEntry) return Bytes();
  const DirTable& table = TableOf(directory);
  if (HostNameOf(table, table.entries[reached]) == hostName) return Bytes();
  const std::uint32_t twin = FindHostName(table, hostName);
  if (twin == kNoEntry || twin == reached || table.entries[twin].gone) return Bytes();
  return Bytes(DosNameOf(table.entries[twin]));
}

// Unlike CaseTwinShownName, this resolves only a directory from `dosPath`, not an entry in it.
// Empty when that fails, or when the directory has no entry for `hostName` or one marked gone.
Bytes ShownNameOfHostName(const Bytes& dosPath, const std::string& hostName) {
  ResolvedPath resolved;
  if (IsFailure(ResolveDirectory(dosPath, NameUse::Search, resolved)) || resolved.directory == kNoTable) {
    return Bytes();
  }
  const DirTable& table = TableOf(resolved.directory);
  const std::uint32_t entry = FindHostName(table, hostName);
  if (entry == kNoEntry || table.entries[entry].gone) return Bytes();
  return Bytes(DosNameOf(table.entries[entry]));
}

// A directory is told by its child table opening, so one whose table cannot be had gives false as
// well.
bool NamesDirectory(const Bytes& dosPath) {
  TableId directory = kNoTable;
  std::uint32_t entry = kNoEntry;
  if (IsFailure(ResolveEntry(dosPath, directory, entry)) || entry == kNoEntry) return false;
  TableId child = kNoTable;
  return !IsFailure(ChildTable(directory, entry, child));
}

SpecCheck CheckSpec(const Bytes& spec) {
  SpecCheck check;
  check.drive = spec.size() >= 2 && spec[1] == ':' ? static_cast<char>(UpperAscii(spec.substr(0, 1))[0])
                                                   : kDefaultDrive;
  if (!DriveExists(check.drive)) {
    check.trouble = SpecTrouble::NoSuchDrive;
    // Keeps the index within the map's letters: C gives 2.
    if (check.drive >= 'A' && check.drive <= 'Z') {
      check.mappedDirectory =
          ParseDriveMap(EnvironmentValue("PRUVO_DRIVES"))[static_cast<std::size_t>(check.drive - 'A')];
    }
    return check;
  }
  // Each directory on the way in turn, shortest first: the first that cannot
  // be reached is the missing one. `reached` is the host path of the last
  // one reached, and the parts below it begin at `partsFrom`.
  const std::size_t driveLength = spec.size() >= 2 && spec[1] == ':' ? 2 : 0;
  std::size_t partsFrom =
      driveLength < spec.size() && spec[driveLength] == '\\' ? driveLength + 1 : driveLength;
  std::string reached;
  ResolvedPath start;
  if (!IsFailure(ResolveDirectory(spec.substr(0, partsFrom) + "X", NameUse::Search, start)) &&
      start.directory != kNoTable) {
    reached = TableHostPath(start.directory);
  }
  // For C:\PICS\NEW\*.GIF the backslash at 7 tests C:\PICS and the one at 11 tests C:\PICS\NEW.
  // The added X takes the place of the last part, so that the directory before it is what gets
  // resolved.
  for (std::size_t at = spec.find('\\'); at != Bytes::npos; at = spec.find('\\', at + 1)) {
    if (at == 0 || (at == 2 && spec[1] == ':')) continue;
    ResolvedPath resolved;
    const DosFailure failure = ResolveDirectory(spec.substr(0, at) + "\\X", NameUse::Search, resolved);
    // Other failures do not prove a directory missing, so the walk goes on with `reached`
    // unchanged.
    if (failure.code == kDosPathNotFound) {
      check.trouble = SpecTrouble::MissingDirectory;
      check.missingPath = spec.substr(0, at);
      if (!reached.empty()) {
        // Runs to the last backslash, so it holds every directory below the last one reached: with
        // NEW missing, C:\PICS\NEW\OLD\*.* gives NEW/OLD here, while `missingPath` stops at
        // C:\PICS\NEW.
        std::string rest = spec.substr(partsFrom, spec.rfind('\\') - partsFrom);
        for (char& c : rest) {
          if (c == '\\') c = '/';
        }
        check.missingHostPath = reached + (reached.back() == '/' ? "" : "/") + rest;
      }
      return check;
    }
    if (!IsFailure(failure) && resolved.directory != kNoTable) {
      reached = TableHostPath(resolved.directory);
      partsFrom = at + 1;
    }
  }
  ResolvedPath resolved;
  if (!IsFailure(ResolveDirectory(spec, NameUse::Search, resolved)) && resolved.directory != kNoTable) {
    check.hostDirectory = TableHostPath(resolved.directory);
  }
  return check;
}

const MoveFacts& LastMoveFacts() { return LastMoveTrouble(); }
bool MovedToTargetMeanwhile(const Bytes& from, const Bytes& to) {
  // Gone from the view (its table has seen it go), or from the host.
  TableId source = kNoTable;
  std::uint32_t found = kNoEntry;
  const DosFailure lookup = ResolveEntry(from, source, found);
  // Only a file not found speaks for a move; any other failure says nothing about the file itself.
  if (IsFailure(lookup) && lookup.code != kDosFileNotFound) return false;
  if (!IsFailure(lookup) && found != kNoEntry) {
    // The table may still list a file that the host has lost, so the host is asked, and only
    // -ENOENT counts as gone.
    const int sourceFd = DirectoryFd(source);
    HostFileInfo info;
    if (sourceFd < 0 ||
        HostStatNoFollowAt(sourceFd, HostNameOf(TableOf(source), TableOf(source).entries[found]), info) !=
            -ENOENT) {
      return false;
    }
  }
  TableId target = kNoTable;
  std::uint32_t reached = kNoEntry;
  if (IsFailure(ResolveEntry(to, target, reached)) || reached == kNoEntry) return false;
  const int targetFd = DirectoryFd(target);
  HostFileInfo info;
  // A directory in the target's place does not count.
  return targetFd >= 0 &&
         HostStatAt(targetFd, HostNameOf(TableOf(target), TableOf(target).entries[reached]), info) == 0 &&
         info.kind == HostKind::Regular;
}
