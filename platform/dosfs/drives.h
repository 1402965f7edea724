// The drive letters of the DOS view and the host directories behind them.
//
// C: is the host root / and the default drive; its current directory is the
// process's working directory. The environment variable PRUVO_DRIVES maps
// further letters, or remaps C:, as LETTER=HOSTDIR entries separated by ";"
// (PRUVO_DRIVES='D=/mnt/usb;E=/srv/pics'); a later entry for a letter wins
// over an earlier one, the letter may be given in either case, and a
// relative HOSTDIR is taken from the working directory. An entry that is
// not of that form, or whose directory does not exist, maps nothing. A
// mapped drive other than the default starts at its root; so does C: when
// the working directory lies outside the directory it is mapped to. A letter
// that is not mapped names a drive that does not exist.
#pragma once

#include <string>
#include <vector>

inline constexpr char kDefaultDrive = 'C';

// Reads PRUVO_DRIVES and the working directory again. Until the first call
// (or ResetDrives) the drive table is read on first use.
void LoadDrives();

// Forgets the drive table; the next use reads it again.
void ResetDrives();

// True when `letter` (upper case) names a drive.
bool DriveExists(char letter);

// The host directory behind the drive (a real path, no trailing slash but
// for /). The drive must exist.
const std::string& DriveRoot(char letter);

// The host names of the directories from the drive's root down to its
// current directory; empty for the root.
const std::vector<std::string>& DriveCurrentHostParts(char letter);

// The drive table as the text of PRUVO_DRIVES gives it: each letter's host
// directory before it is resolved, as an array of 26 (empty for a letter
// the text does not map).
std::vector<std::string> ParseDriveMap(const std::string& text);
