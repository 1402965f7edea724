/*
 * Records a directory tree as a map from relative path to kind and bytes, and judges a later
 * record against what a run was allowed to leave. Walk fills the map recursively through directory
 * descriptors. LeavesExactly checks the entries that must be unchanged, then the expected files,
 * and both steps mark paths in one set of claimed ones; whatever is still unclaimed at the end
 * counts as created. NothingLostOrAdded only builds the inputs of that check from an earlier
 * record.
 */
#include "tests/support/file_census.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

std::string ReadAll(int fd) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count <= 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(count));
  }
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::Regular;
  if (S_ISDIR(mode)) return EntryKind::Directory;
  if (S_ISLNK(mode)) return EntryKind::Link;
  if (S_ISFIFO(mode)) return EntryKind::Fifo;
  if (S_ISSOCK(mode)) return EntryKind::Socket;
  return EntryKind::Other;
}

// Collects the names and closes the listing before it descends, so each level of a deep tree keeps
// one descriptor open during the recursion, not two.
void Walk(int directoryFd, const std::string& prefix, Census& census) {
  // closedir closes the descriptor given to fdopendir as well. The duplicate is spent on that, and
  // directoryFd stays usable for the calls below and for the caller to close.
  const int listFd = dup(directoryFd);
  DIR* directory = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (directory == nullptr) {
    if (listFd >= 0) close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  for (const std::string& name : names) {
    struct stat info {};
    // An entry that has vanished since the listing, or cannot be examined, is left out of the
    // census.
    if (fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    CensusEntry entry;
    entry.kind = KindOf(info.st_mode);
    const std::string path = prefix + name;
    if (entry.kind == EntryKind::Regular) {
      // O_NOATIME where allowed, so the census does not touch what it counts.
      int fd = openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NOATIME | O_CLOEXEC);
      // O_NOATIME is refused to a caller who neither owns the file nor has the privilege, so the
      // second try goes without it.
      if (fd < 0) fd = openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        entry.bytes = ReadAll(fd);
        close(fd);
      }
    } else if (entry.kind == EntryKind::Link) {
      char target[4096];
      const ssize_t length = readlinkat(directoryFd, name.c_str(), target, sizeof target);
      // readlinkat writes no terminating zero; only the returned length says where the target
      // ends.
      if (length > 0) entry.bytes.assign(target, static_cast<std::size_t>(length));
    }
    // Recorded before the descent, so a directory that cannot be opened still has its entry.
    census[path] = entry;
    if (entry.kind == EntryKind::Directory) {
      const int childFd = openat(directoryFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (childFd >= 0) {
        Walk(childFd, path + "/", census);
        close(childFd);
      }
    }
  }
}

const char* KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::Regular: return "file";
    case EntryKind::Directory: return "directory";
    case EntryKind::Link: return "link";
    case EntryKind::Fifo: return "FIFO";
    case EntryKind::Socket: return "socket";
    case EntryKind::Other: return "other";
  }
  return "?";
}

// Names may hold any byte: show the others as escapes.
std::string Shown(const std::string& path) {
  std::ostringstream out;
  for (const char c : path) {
    // A plain char may be negative, which would break both the range test and the index into the
    // hex digits.
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a name that really contains the text \x0a is not mistaken
    // for one with a newline, which is shown as \x0a.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out << c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    }
  }
  return out.str();
}

struct Problems {
  std::ostringstream text;
  int count = 0;
  void Add(const std::string& problem) {
    // Every problem is counted, but only the first 20 are written out, so the total in the message
    // can exceed the lines below it.
    if (++count <= 20) text << "\n  " << problem;
  }
};

std::string Joined(const std::string& directory, const std::string& name) {
  // Census paths have no leading slash, so the root, given as "", must not add one.
  return directory.empty() ? name : directory + "/" + name;
}

}  // namespace

Census TakeCensus(const std::string& root) {
  Census census;
  const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) return census;
  Walk(rootFd, "", census);
  close(rootFd);
  return census;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

testing::AssertionResult LeavesExactly(const Census& after, const std::vector<ExpectedFile>& files,
                                       const Census& unchanged) {
  Problems problems;
  std::set<std::string> claimed;
  for (const auto& [path, entry] : unchanged) {
    const auto found = after.find(path);
    if (found == after.end()) {
      problems.Add("lost: " + std::string(KindName(entry.kind)) + " " + Shown(path));
    } else if (found->second.kind != entry.kind ||
               (entry.kind != EntryKind::Directory && found->second.bytes != entry.bytes)) {
      problems.Add("changed: " + Shown(path));
    }
    // Claimed even when lost or changed, so that a changed entry is not reported again as created.
    claimed.insert(path);
  }
  // A place that is another file's own place (its first) belongs to that
  // file: a file found there is judged as that file.
  std::map<std::string, std::size_t> ownPlaces;
  for (std::size_t index = 0; index < files.size(); ++index) {
    // emplace keeps the first index when two files name the same own place; the later one then
    // cannot count an entry there as itself.
    if (!files[index].places.empty()) ownPlaces.emplace(files[index].places.front(), index);
  }
  for (std::size_t index = 0; index < files.size(); ++index) {
    const ExpectedFile& file = files[index];
    std::vector<std::string> present;
    for (std::size_t at = 0; at < file.places.size(); ++at) {
      const std::string& place = file.places[at];
      const auto owner = ownPlaces.find(place);
      // With files a/x and b/x and the destination b, b/x is also a possible place of a/x. Without
      // this skip, an untouched b/x with the same bytes would make a/x look duplicated.
      if (owner != ownPlaces.end() && owner->second != index) continue;
      const auto found = after.find(place);
      // A place listed twice is counted once, or a single file would be reported as its own
      // duplicate.
      if (found == after.end() || std::find(present.begin(), present.end(), place) != present.end()) continue;
      // Elsewhere than its own place, only a copy of it counts as the file:
      // another entry there is judged on its own (and is then one created).
      const bool itself =
          found->second.kind == file.kind &&
          std::find(file.contents.begin(), file.contents.end(), found->second.bytes) != file.contents.end();
      // At its own place an entry counts whatever it holds, so a damaged file is reported as
      // altered or turned into another kind, not as lost and created.
      if (at == 0 || itself) present.push_back(place);
    }
    const std::string name = file.places.empty() ? "?" : Shown(file.places.front());
    if (present.empty()) {
      if (!file.mayBeGone) problems.Add("lost: " + name);
      continue;
    }
    if (present.size() > 1) {
      problems.Add("duplicated: " + name + " at " + Shown(present[0]) + " and " + Shown(present[1]));
    }
    for (const std::string& place : present) {
      const CensusEntry& entry = after.at(place);
      const bool bytesKnown =
          std::find(file.contents.begin(), file.contents.end(), entry.bytes) != file.contents.end();
      if (entry.kind != file.kind) {
        problems.Add("turned into a " + std::string(KindName(entry.kind)) + ": " + Shown(place));
      } else if (!bytesKnown) {
        problems.Add("altered: " + Shown(place) + " (" + std::to_string(entry.bytes.size()) + " bytes)");
      }
      // The insert fails when an unchanged entry or another expected file already has this place.
      // If a/x and b/x hold equal bytes and only one d/x is left of them, both find themselves
      // there, and the second claim reveals the loss.
      if (!claimed.insert(place).second) problems.Add("claimed twice: " + Shown(place));
    }
  }
  for (const auto& [path, entry] : after) {
    if (claimed.count(path) == 0)
      problems.Add("created: " + std::string(KindName(entry.kind)) + " " + Shown(path));
  }
  if (problems.count == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << problems.count << " problem(s):" << problems.text.str();
}

testing::AssertionResult NothingLostOrAdded(const Census& before, const Census& after,
                                            const std::vector<std::string>& destinations) {
  std::vector<ExpectedFile> files;
  Census unchanged;
  for (const auto& [path, entry] : before) {
    // Directories, FIFOs and sockets may not move, so they go to the check as unchanged entries.
    if (entry.kind != EntryKind::Regular && entry.kind != EntryKind::Link) {
      unchanged[path] = entry;
      continue;
    }
    ExpectedFile file;
    file.kind = entry.kind;
    file.contents = {entry.bytes};
    file.places = {path};
    for (const std::string& destination : destinations) {
      const std::string place = Joined(destination, BaseName(path));
      // For d/x and the destination d the joined path is the file's own place, which is already
      // first in the list.
      if (place != path) file.places.push_back(place);
    }
    files.push_back(file);
  }
  return LeavesExactly(after, files, unchanged);
}
