// What stood in the way of the last rename that failed on the host side, as
// the rename found it, for the hints a Linux user gets. The rename notes a
// fact only where a host path says more than its DOS code; every rename
// forgets the fact of the one before.
#pragma once

#include <string>
#include <string_view>

enum class MoveTrouble {
  None,
  TargetTaken,      // another entry holds the name: `inTheWay` is its host path
  SameFile,         // the file is already where it was to go: `inTheWay` is its host path
  OtherFileSystem,  // same drive letter, another host file system: both directories' host paths
};

struct MoveFacts {
  MoveTrouble trouble = MoveTrouble::None;
  std::string inTheWay;
  std::string fromDirectory;
  std::string toDirectory;
};

// Forgets the fact of the rename before. Allocates nothing.
void ForgetMoveTrouble();

// Notes the fact of the rename in hand: for TargetTaken and SameFile,
// `first` is `inTheWay`; for OtherFileSystem, `first` and `second` are the
// source's and the target's directories. A fact that cannot be kept (no
// memory) is lost, never the rename's answer.
void NoteMoveTrouble(MoveTrouble trouble, std::string_view first, std::string_view second = {});

// The fact of the last rename; trouble None when it noted none.
const MoveFacts& LastMoveTrouble();
