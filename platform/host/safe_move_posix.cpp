// The POSIX (Linux) body of platform/host/safe_move.h.
#include "platform/host/safe_move.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

int Failed() { return -errno; }

bool LacksRenameFlags(int error) { return error == EINVAL || error == ENOSYS; }

bool LacksHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Holds back every signal that can be held back, for a sequence that must
// not stop half-way; SIGKILL and SIGSTOP cannot be.
struct HeldSignals {
  sigset_t previous{};
  HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

constexpr const char* kHeld = "held";

// A fresh directory that only this process uses, beside the old name: its
// name begins with a dot, so the DOS view never shows it.
int MakePrivateDirectory(int directoryFd, std::string& name) {
  std::random_device seed;
  std::mt19937_64 numbers(seed() ^ (static_cast<std::uint64_t>(getpid()) << 32));
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = ".pruvo-move-" + std::to_string(numbers());
    if (mkdirat(directoryFd, name.c_str(), 0700) == 0) return 0;
    if (errno != EEXIST) return Failed();
  }
  return -EEXIST;
}

// The names in the private directory other than the one this protocol put
// there: what the file system made of a removal (a file still open
// elsewhere, kept under a hidden name until it is closed).
std::vector<std::string> KeptByTheFileSystem(int privateFd) {
  std::vector<std::string> names;
  const int streamFd = fcntl(privateFd, F_DUPFD_CLOEXEC, 0);
  if (streamFd < 0) return names;
  DIR* stream = fdopendir(streamFd);
  if (stream == nullptr) {
    close(streamFd);
    return names;
  }
  rewinddir(stream);
  while (const dirent* entry = readdir(stream)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strcmp(name, kHeld) == 0)
      continue;
    names.emplace_back(name);
  }
  closedir(stream);
  return names;
}

// Removes the private directory. When the file system kept the removed file
// there under a hidden name of its own, that name goes to the old name's
// directory (where a removal without the protocol would have left it) and
// the removal is tried again; a name that would meet an entry there stays,
// and so does the directory.
void RemovePrivateDirectory(int fromDirectoryFd, int privateFd, const std::string& privateName) {
  if (unlinkat(fromDirectoryFd, privateName.c_str(), AT_REMOVEDIR) == 0 || errno != ENOTEMPTY) return;
  for (const std::string& kept : KeptByTheFileSystem(privateFd)) {
    struct stat there {};
    if (kept[0] != '.' || fstatat(fromDirectoryFd, kept.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (errno == ENOENT) renameat(privateFd, kept.c_str(), fromDirectoryFd, kept.c_str());
  }
  unlinkat(fromDirectoryFd, privateName.c_str(), AT_REMOVEDIR);
}

// The second half of a move by hard link: the old name is taken away only
// when it still is the file that was linked (`moved`). Whatever it holds is
// renamed into a private directory first, where nothing can be replaced and
// nobody else changes it, and looked at there.
int RemoveOldName(int fromDirectoryFd, const char* fromName, const struct stat& moved) {
  std::string privateName;
  const int made = MakePrivateDirectory(fromDirectoryFd, privateName);
  if (made != 0) return made;
  const int privateFd =
      openat(fromDirectoryFd, privateName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (privateFd < 0) {
    const int error = Failed();
    unlinkat(fromDirectoryFd, privateName.c_str(), AT_REMOVEDIR);
    return error;
  }
  int result = 0;
  if (renameat(fromDirectoryFd, fromName, privateFd, kHeld) != 0) {
    // Gone already (someone removed it): nothing to take away.
    result = errno == ENOENT ? 0 : Failed();
  } else {
    struct stat held {};
    const bool isMoved = fstatat(privateFd, kHeld, &held, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, moved);
    if (isMoved) {
      unlinkat(privateFd, kHeld, 0);
    } else if (linkat(privateFd, kHeld, fromDirectoryFd, fromName, 0) == 0) {
      // Another file was saved under the old name after the link: it goes
      // back, and only the private name for it is removed.
      unlinkat(privateFd, kHeld, 0);
    } else if (S_ISDIR(held.st_mode) && fstatat(fromDirectoryFd, fromName, &held, AT_SYMLINK_NOFOLLOW) != 0 &&
               errno == ENOENT) {
      renameat(privateFd, kHeld, fromDirectoryFd, fromName);
    }
  }
  // Stays, with what is in it, only when something could not go back.
  RemovePrivateDirectory(fromDirectoryFd, privateFd, privateName);
  close(privateFd);
  return result;
}

}  // namespace

int HostRenameNoReplace(int fromDirectoryFd, const char* fromName, int toDirectoryFd, const char* toName) {
  if (syscall(SYS_renameat2, fromDirectoryFd, fromName, toDirectoryFd, toName, RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (!LacksRenameFlags(errno)) return Failed();
  // A signal between the link and the removal would leave the file under
  // both names.
  const HeldSignals held;
  struct stat before {};
  if (fstatat(fromDirectoryFd, fromName, &before, AT_SYMLINK_NOFOLLOW) != 0) return Failed();
  // linkat refuses a directory with EPERM, which would read as a file
  // system without hard links.
  if (S_ISDIR(before.st_mode)) return -EISDIR;
  if (linkat(fromDirectoryFd, fromName, toDirectoryFd, toName, 0) != 0) {
    // Without hard links only a check followed by a plain rename is left,
    // which can replace a file that appears meanwhile: refused.
    return LacksHardLinks(errno) ? -EOPNOTSUPP : Failed();
  }
  struct stat moved {};
  if (fstatat(toDirectoryFd, toName, &moved, AT_SYMLINK_NOFOLLOW) != 0) return Failed();
  // The new name must show the file the old one showed. It does not where
  // the name was swapped just then, or where the file system numbers each
  // name of a file apart (a FUSE driver that keeps no inode numbers): there
  // no file can be told from another, so the link is taken back and the
  // move refused.
  if (!SameFile(moved, before)) {
    RemoveOldName(toDirectoryFd, toName, moved);
    return -EOPNOTSUPP;
  }
  return RemoveOldName(fromDirectoryFd, fromName, moved);
}
