// What a directory tree holds, taken before and after a run, and the check
// that a run lost, duplicated, altered and created nothing.
//
// The census walks the tree without following links and without opening
// anything but regular files and directories, so FIFOs, sockets and looping
// links are recorded, never waited on. Names are host bytes of any value.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

enum class EntryKind { Regular, Directory, Link, Fifo, Socket, Other };

struct CensusEntry {
  EntryKind kind = EntryKind::Other;
  std::string bytes;  // a regular file's content, a link's target; else empty
};

// Relative path (parts joined by "/") to entry; the root itself is left out.
using Census = std::map<std::string, CensusEntry>;

// Reads every entry under `root`. Directories that cannot be read are
// recorded without their contents.
Census TakeCensus(const std::string& root);

// A file the run must leave exactly once, or at most once when `mayBeGone`:
// at one of `places` (relative paths; the first is its own place), holding
// one of `contents`, as a regular file or, for `kind` Link, a link with one
// of `contents` as target. A place that is another expected file's own
// place is judged as that file's; at its other places only an entry with
// one of its contents counts as the file.
struct ExpectedFile {
  std::vector<std::string> places;
  std::vector<std::string> contents;
  EntryKind kind = EntryKind::Regular;
  bool mayBeGone = false;
};

// True when `after` holds every expected file as described, every entry of
// `unchanged` as it was at its own path, and nothing else. The message names
// the first problems found.
testing::AssertionResult LeavesExactly(const Census& after, const std::vector<ExpectedFile>& files,
                                       const Census& unchanged);

// The common case: every regular file and every link of `before` is still
// there exactly once with the same bytes, in its own place or under its own
// name in one of `destinations` (relative directory paths, "" for the root);
// every other entry (directories, FIFOs, sockets) is where it was; nothing
// was added.
testing::AssertionResult NothingLostOrAdded(const Census& before, const Census& after,
                                            const std::vector<std::string>& destinations = {});

// The last part of a relative path.
std::string BaseName(const std::string& path);
