// What other programs would see of the files in a directory: a watch on it
// (inotify) and the events it has gathered.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct FileEvent {
  std::string name;    // the file's name in the directory
  std::uint32_t mask;  // IN_OPEN, IN_CLOSE_WRITE, ...
};

// A watch for `events` on `directory`, read without waiting; -1 when none can
// be had.
int StartFileWatch(const std::string& directory, std::uint32_t events);

// One watch for `events` on each of `directories`; -1 when one cannot be
// had.
int StartFileWatch(const std::vector<std::string>& directories, std::uint32_t events);

// Waits until the watch has gathered an event, at most `timeoutMs`
// milliseconds; gives whether one came (it is left to be taken).
bool WaitForFileEvent(int watchFd, int timeoutMs);

// The events of files (not of the directory itself or of directories in it)
// that the watch has gathered since it was last asked.
std::vector<FileEvent> TakeFileEvents(int watchFd);

// Waits until the watch has reported an event of the file `name`, at most
// `timeoutMs` milliseconds; gives whether it came. `seen` keeps the names
// of every event reported meanwhile, so that a name that came before it
// was waited for is not missed.
bool WaitForFileName(int watchFd, const std::string& name, std::set<std::string>& seen, int timeoutMs);
