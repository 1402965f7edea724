/*
 * Counts the entries of /proc/self/fd, passing over the dot entries and the descriptor that the
 * listing itself holds.
 */
#include "tests/support/descriptors.h"

#include <dirent.h>

#include <cstdlib>

int OpenDescriptors() {
  DIR* listing = opendir("/proc/self/fd");
  if (listing == nullptr) return -1;
  const int own = dirfd(listing);
  int count = 0;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    if (std::atoi(entry->d_name) != own) ++count;
  }
  closedir(listing);
  return count;
}
