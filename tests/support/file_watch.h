// What other programs would see of the files in a directory: a watch on it
// (inotify) and the events it has gathered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FileEvent {
  std::string name;    // the file's name in the directory
  std::uint32_t mask;  // IN_OPEN, IN_CLOSE_WRITE, ...
};

// A watch for `events` on `directory`, read without waiting; -1 when none can
// be had.
int StartFileWatch(const std::string& directory, std::uint32_t events);

// The events of files (not of the directory itself or of directories in it)
// that the watch has gathered since it was last asked.
std::vector<FileEvent> TakeFileEvents(int watchFd);
