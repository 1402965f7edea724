// libFuzzer target: DOS path resolution, the directory search, the open and
// the rename on arbitrary spec bytes, against a small fixed tree of real
// files. Built by tests/fuzz/run.sh from this file and platform/*.cpp.
//
// LLVMFuzzerInitialize makes a temporary directory with two drives (C: and
// D:, both mapped there through PRUVO_DRIVES, so that no path can reach the
// host's own root) and, beside them, a canary directory that no DOS path
// names. Input layout: one byte that picks the operation, two bytes of
// search attribute, then the spec, and after a NUL the second path of a
// rename. The operations:
// - find-first and find-next through CallInterrupt (INT 21h 1Ah, 4Eh,
//   4Fh), as the toolkit calls them;
// - OpenFile, the header read and, for one opcode, the write-back of the
//   bytes read, then CloseFile (file_services);
// - RenameFile from the spec to the second path.
// Beyond the sanitizers and libFuzzer's time limit (a FIFO must never make
// it wait):
// - searches answer 0, 2, 3 or 18, and every name they show is a valid 8.3
//   name (at most 12 characters: 1 to 8, a dot and 1 to 3 more, upper-case
//   ASCII letters, digits and the signs DOS allows), or . and .. for
//   directories;
// - file services fail only by raising a number of the failure table;
// - after each input the canary and the directory that holds the drives are
//   byte for byte as they were, and the drives hold the same files with the
//   same bytes, maybe under other names and in other directories (a rename
//   moves, nothing else may change); a tree that a rename changed is laid
//   out afresh for the next input.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/base/run_time_error.h"
#include "platform/file_services.h"
#include "platform/int21/address_space.h"
#include "platform/int21/call_interrupt.h"
#include "platform/int21/dos_view.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string top;  // the temporary directory: cdrive/, drive/ and canary/

struct TreeEntry {
  char kind;  // 'f' file, 'd' directory, 'l' link, 'p' FIFO
  std::string bytes;
  bool operator==(const TreeEntry&) const = default;
};
using Tree = std::map<std::string, TreeEntry>;

void WriteBytes(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Require(fd >= 0);
  Require(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  close(fd);
}

std::string BytesOf(int directoryFd, const char* name) {
  std::string bytes;
  const int fd = openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  Require(fd >= 0);
  char chunk[4096];
  for (ssize_t count; (count = read(fd, chunk, sizeof chunk)) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(count));
  close(fd);
  return bytes;
}

void ReadTreeAt(int directoryFd, const std::string& prefix, Tree& tree) {
  const int listFd = dup(directoryFd);
  DIR* directory = fdopendir(listFd);
  Require(directory != nullptr);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(directory);
  for (const std::string& name : names) {
    struct stat info {};
    if (fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    TreeEntry entry{'?', ""};
    if (S_ISREG(info.st_mode)) {
      entry = {'f', BytesOf(directoryFd, name.c_str())};
    } else if (S_ISDIR(info.st_mode)) {
      entry = {'d', ""};
    } else if (S_ISLNK(info.st_mode)) {
      char target[256];
      const ssize_t length = readlinkat(directoryFd, name.c_str(), target, sizeof target);
      entry = {'l', std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0)};
    } else if (S_ISFIFO(info.st_mode)) {
      entry = {'p', ""};
    }
    tree[prefix + name] = entry;
    if (entry.kind == 'd') {
      const int childFd = openat(directoryFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      Require(childFd >= 0);
      ReadTreeAt(childFd, prefix + name + "/", tree);
      close(childFd);
    }
  }
}

// Every entry under `root`, links and FIFOs not followed or opened.
Tree ReadTree(const std::string& root) {
  Tree tree;
  const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Require(rootFd >= 0);
  ReadTreeAt(rootFd, "", tree);
  close(rootFd);
  return tree;
}

// The files of a drive as a sorted list of their bytes: what a rename keeps.
std::vector<std::string> FileContents(const Tree& tree) {
  std::vector<std::string> contents;
  for (const auto& [path, entry] : tree) {
    contents.push_back(std::string(1, entry.kind) + (entry.kind == 'd' ? std::string() : entry.bytes));
  }
  std::sort(contents.begin(), contents.end());
  return contents;
}

void LayOutDrive(const std::string& root) {
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/SUB/DEEP");
  std::filesystem::create_directories(root + "/SVGA");
  WriteBytes(root + "/CAR.GIF", std::string("GIF89a\x80\x02\xe0\x01\xf7 car", 15));
  WriteBytes(root + "/car.gif", "case twin");
  WriteBytes(root + "/holiday-photo.gif", "long name");
  WriteBytes(root + "/holiday-party.gif", "long name 2");
  WriteBytes(root + "/caf\xc3\xa9.gif", "utf-8 name");
  WriteBytes(root + "/two.dots.gif", "two dots");
  WriteBytes(root + "/.hidden.gif", "hidden");
  WriteBytes(root + "/EMPTY.GIF", "");
  WriteBytes(root + "/READONLY.GIF", "read-only");
  chmod((root + "/READONLY.GIF").c_str(), 0444);
  WriteBytes(root + "/SUB/IN.GIF", "in sub");
  WriteBytes(root + "/SUB/DEEP/DEEPEST.TXT", "deepest");
  WriteBytes(root + "/SVGA/CAR.GIF", "already there");
  Require(mkfifo((root + "/FIFO.GIF").c_str(), 0644) == 0);
  Require(symlink("NOWHERE.GIF", (root + "/DANGLE.GIF").c_str()) == 0);
  Require(symlink("CAR.GIF", (root + "/LINK.GIF").c_str()) == 0);
}

struct Baseline {
  Tree canary;
  Tree top;  // the top directory itself, not below the drives
  std::vector<std::string> drives;
  Tree cdrive;
  Tree drive;
};
Baseline baseline;

Tree TopLevel() {
  Tree tree;
  for (const auto& entry : std::filesystem::directory_iterator(top)) {
    tree[entry.path().filename().string()] = {entry.is_directory() ? 'd' : 'f', ""};
  }
  return tree;
}

std::vector<std::string> DriveContents(const Tree& cdrive, const Tree& drive) {
  std::vector<std::string> contents = FileContents(cdrive);
  const std::vector<std::string> more = FileContents(drive);
  contents.insert(contents.end(), more.begin(), more.end());
  std::sort(contents.begin(), contents.end());
  return contents;
}

// A name as a search may show it.
bool IsShownName(const std::string& name, bool directoriesAsked) {
  if (directoriesAsked && (name == "." || name == "..")) return true;
  if (name.empty() || name.size() > 12) return false;
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string::npos && extension.empty()) return false;
  for (const std::string& field : {base, extension}) {
    for (const char c : field) {
      const bool allowed =
          (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
      if (!allowed || c == '\0') return false;
    }
  }
  return true;
}

void Interrupt(DosRegisters& in, DosRegisters& out) {
  std::int16_t number = 0x21;
  CallInterrupt(number, in, out);
}

void Search(const std::string& spec, std::uint16_t attribute) {
  static char transferArea[128];
  std::memset(transferArea, ' ', sizeof transferArea);
  std::string specText = spec + '\0';
  RegisteredBuffer area(transferArea, sizeof transferArea);
  RegisteredBuffer specAddress(specText.data(), specText.size());
  DosRegisters in{};
  DosRegisters out{};
  in.ax = 0x1A00;
  in.ds = DataSegment();
  in.es = -1;
  in.dx = area.offset();
  Interrupt(in, out);
  in.ax = 0x4E00;
  in.dx = specAddress.offset();
  in.cx = static_cast<std::int16_t>(attribute);
  Interrupt(in, out);
  const bool directoriesAsked = (attribute & 0x10) != 0;
  for (int found = 0; found < 64; ++found) {
    const auto result = static_cast<std::uint16_t>(out.ax);
    Require(result == 0 || result == 2 || result == 3 || result == 18);
    if (result != 0) break;
    const char* name = transferArea + 30;
    const std::size_t length = strnlen(name, 13);
    Require(length <= 12);
    Require(IsShownName(std::string(name, length), directoriesAsked));
    Require(std::all_of(transferArea + 43, transferArea + 128, [](char c) { return c == ' '; }));
    in.ax = 0x4F00;
    in.ds = -1;
    Interrupt(in, out);
  }
}

bool InFailureTable(int number) {
  static const int kNumbers[] = {5, 14, 25, 52, 53, 55, 57, 58, 61, 64, 67, 68, 70, 71, 72, 74, 75, 76};
  return std::find(std::begin(kNumbers), std::end(kNumbers), number) != std::end(kNumbers);
}

template <typename Step>
void Service(Step step) {
  try {
    step();
  } catch (const RaisedError& error) {
    Require(InFailureTable(error.number));
  }
}

void OpenAndProbe(const std::string& path, bool writeBack) {
  const std::int16_t number = FreeFileNumber();
  Service([&] { OpenFile(path, number); });
  char header[11] = {};
  std::int32_t count = 0;
  Service([&] { count = ReadAt(number, 1, header, sizeof header); });
  Require(count >= 0 && count <= 11);
  if (writeBack && count > 0) Service([&] { WriteAt(number, 1, header, count); });
  Service([&] { CloseFile(number); });
  CloseAllFiles();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* chosen = std::getenv("TMPDIR");
  std::string pattern =
      std::string(chosen != nullptr && chosen[0] != '\0' ? chosen : "/tmp") + "/pruvo-fuzz-XXXXXX";
  Require(mkdtemp(pattern.data()) != nullptr);
  top = pattern;
  std::filesystem::create_directories(top + "/canary");
  WriteBytes(top + "/canary/KEEP.GIF", "canary");
  WriteBytes(top + "/canary/CAR.GIF", "canary car");
  LayOutDrive(top + "/cdrive");
  LayOutDrive(top + "/drive");
  const std::string drives = "C=" + top + "/cdrive;D=" + top + "/drive";
  setenv("PRUVO_DRIVES", drives.c_str(), 1);
  baseline.canary = ReadTree(top + "/canary");
  baseline.top = TopLevel();
  baseline.cdrive = ReadTree(top + "/cdrive");
  baseline.drive = ReadTree(top + "/drive");
  baseline.drives = DriveContents(baseline.cdrive, baseline.drive);
  // The temporary directory goes when the run ends.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(top, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t operation = data[0] % 4;
  const auto attribute = static_cast<std::uint16_t>(data[1] | data[2] << 8);
  const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::size_t split = rest.find('\0');
  const std::string spec = rest.substr(0, split);
  const std::string second = split == std::string::npos ? std::string() : rest.substr(split + 1);

  ResetDosView();
  switch (operation) {
    case 0: Search(spec, attribute); break;
    case 1: OpenAndProbe(spec, false); break;
    case 2: OpenAndProbe(spec, true); break;
    default: Service([&] { RenameFile(spec, second.substr(0, second.find('\0'))); }); break;
  }
  CloseAllFiles();

  Require(ReadTree(top + "/canary") == baseline.canary);
  Require(TopLevel() == baseline.top);
  const Tree cdrive = ReadTree(top + "/cdrive");
  const Tree drive = ReadTree(top + "/drive");
  if (cdrive == baseline.cdrive && drive == baseline.drive) return 0;
  Require(DriveContents(cdrive, drive) == baseline.drives);
  // A rename that worked moved a file: lay the drives out afresh.
  {
    LayOutDrive(top + "/cdrive");
    LayOutDrive(top + "/drive");
  }
  return 0;
}
