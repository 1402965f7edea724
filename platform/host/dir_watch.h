// Watches on directories (inotify): what names appeared in them and left
// them since they were last asked, so that a directory another process
// changes need not be listed again whole. One watch instance serves the
// process; it is made at the first watch and read without waiting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class HostWatchChange : std::uint8_t {
  Arrived,  // a name appeared (made, or renamed or moved in)
  Left,     // a name went (removed, or renamed or moved out)
  Ended,    // the watch ended (its directory went, or its file system)
};

struct HostWatchEvent {
  int watch = -1;
  HostWatchChange change = HostWatchChange::Arrived;
  bool directory = false;  // the name is a directory
  std::string name;
};

// True when every change of the directory open as `directoryFd` passes
// through this kernel, so that a watch on it misses none: a local disk or
// memory file system (ext2 to ext4, xfs, btrfs, f2fs, tmpfs). Not for
// network, FUSE or overlay file systems, whose files others change beyond
// the watch's sight.
bool HostWatchSeesEveryChange(int directoryFd);

// Watches the directory open as `directoryFd` for names that appear and
// leave: a watch number, or a negative errno (no watches here, or none
// left: /proc/sys/fs/inotify/max_user_watches; -EMFILE under a limit of
// open descriptors below 256, where the instance's descriptor is not taken).
int HostWatchDirectory(int directoryFd);

// Ends the watch `watch` (HostWatchDirectory); what it told and was not
// taken yet is still taken.
void HostUnwatch(int watch);

// Appends to `events` every change the watches gathered, without waiting.
// `overflowed` is set when the host dropped changes (its queue was full):
// any watched directory may then have changed unseen. 0, or a negative
// errno when the watches cannot be read.
int HostTakeWatchEvents(std::vector<HostWatchEvent>& events, bool& overflowed);

// Ends every watch and the watch instance.
void HostEndWatches();
