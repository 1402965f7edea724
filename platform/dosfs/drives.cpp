/*
 * Keeps a table of 26 drives, built from the PRUVO_DRIVES text and the host's working directory.
 * LoadDrives parses the text, resolves each directory to a real path and then works out the
 * default drive's current directory from the working directory. The query functions load the table
 * on first use and afterwards read it without asking the host again.
 */
#include "platform/dosfs/drives.h"

#include "platform/base/bytes.h"

#include <array>

#include "platform/base/environment.h"
#include "platform/host/host_fs.h"

namespace {

constexpr std::size_t kLetters = 26;

struct Drive {
  bool exists = false;
  std::string root;
  std::vector<std::string> currentParts;
};

std::array<Drive, kLetters> drives;
bool loaded = false;

// Takes upper case A to Z only; C gives 2.
std::size_t IndexOf(char letter) { return static_cast<std::size_t>(letter - 'A'); }

// The host names of `path` below `root` (both real paths), or false when
// `path` does not lie inside `root`.
bool PartsBelow(const std::string& root, const std::string& path, std::vector<std::string>& parts) {
  // The trailing slash makes the match stop at a whole name: root /mnt/usb takes /mnt/usb/a,
  // giving the one part a, but not /mnt/usb2.
  std::string prefix = root;
  if (prefix.back() != '/') prefix.push_back('/');
  if (path == root) {
    parts.clear();
    return true;
  }
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  parts.clear();
  std::size_t from = prefix.size();
  while (from < path.size()) {
    const std::size_t end = path.find('/', from);
    const std::size_t stop = end == std::string::npos ? path.size() : end;
    if (stop > from) parts.push_back(path.substr(from, stop - from));
    from = stop + 1;
  }
  return true;
}

void EnsureLoaded() {
  if (!loaded) LoadDrives();
}

}  // namespace

std::vector<std::string> ParseDriveMap(const std::string& text) {
  std::vector<std::string> map(kLetters);
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t end = text.find(';', from);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    const std::string entry = text.substr(from, stop - from);
    // A bare "D=" is too short to count, so it leaves an earlier mapping of D standing.
    if (entry.size() >= 3 && IsAsciiLetter(entry[0]) && entry[1] == '=') {
      map[IndexOf(UpperAsciiByte(entry[0]))] = entry.substr(2);
    }
    from = stop + 1;
  }
  return map;
}

void LoadDrives() {
  drives = {};
  loaded = true;
  std::string workingDirectory;
  if (HostWorkingDirectory(workingDirectory) != 0) workingDirectory = "/";
  std::vector<std::string> map = ParseDriveMap(EnvironmentValue("PRUVO_DRIVES"));
  // Only a C: without an entry falls back to /; one mapped to a directory that fails to resolve
  // stays nonexistent.
  if (map[IndexOf(kDefaultDrive)].empty()) map[IndexOf(kDefaultDrive)] = "/";
  for (std::size_t i = 0; i < kLetters; ++i) {
    if (map[i].empty()) continue;
    std::string path = map[i];
    if (path.front() != '/') path = workingDirectory + "/" + path;
    Drive& drive = drives[i];
    if (HostRealPath(path, drive.root) != 0) continue;
    drive.exists = true;
  }
  Drive& defaultDrive = drives[IndexOf(kDefaultDrive)];
  if (defaultDrive.exists && !PartsBelow(defaultDrive.root, workingDirectory, defaultDrive.currentParts)) {
    defaultDrive.currentParts.clear();
  }
}

bool DriveExists(char letter) {
  EnsureLoaded();
  return letter >= 'A' && letter <= 'Z' && drives[IndexOf(letter)].exists;
}

// The reference points into the table, so a later LoadDrives changes what it shows.
const std::string& DriveRoot(char letter) {
  EnsureLoaded();
  return drives[IndexOf(letter)].root;
}

const std::vector<std::string>& DriveCurrentHostParts(char letter) {
  EnsureLoaded();
  return drives[IndexOf(letter)].currentParts;
}
