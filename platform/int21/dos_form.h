// Host paths and DOS paths side by side, for the hints a Linux user gets:
// the DOS form of a path typed the Linux way, the host path of a DOS path,
// and why a DOS spec finds nothing. Each asks the DOS view (the drive table
// and the directory tables) and changes nothing on the host.
#pragma once

#include <string>

#include "platform/base/bytes.h"

// The DOS path under which this program's drives reach the Linux path
// `hostPath` (relative paths from the working directory; . and .. taken
// out): the letter of the drive whose root holds it (the deepest such
// root), then every part under the DOS name its directory shows for it (an
// alias where the name needs one), a part that is not there, or holds * or
// ?, upper-cased as typed. A trailing / gives a trailing backslash. Empty
// when no drive holds the path.
Bytes DosFormOfHostPath(const std::string& hostPath);

// The host path of the file or directory that DOS path `dosPath` names;
// empty when it names none.
std::string HostPathOfDosPath(const Bytes& dosPath);

// When DOS path `dosPath` reaches a file whose host name is not
// `hostName` byte for byte, while its directory holds another entry named
// exactly `hostName` (a case twin, shown under an alias): that entry's DOS
// name. Empty otherwise.
Bytes CaseTwinShownName(const Bytes& dosPath, const std::string& hostName);

// What stands in the way of a search for `spec` (a DOS spec).
enum class SpecTrouble {
  None,              // the directory is there
  NoSuchDrive,       // the spec's drive letter is not mapped
  MissingDirectory,  // a directory on the way is not there
};

struct SpecCheck {
  SpecTrouble trouble = SpecTrouble::None;
  char drive = 0;
  Bytes missingPath;            // MissingDirectory: the spec's text up to the first missing part
  std::string mappedDirectory;  // NoSuchDrive: what PRUVO_DRIVES maps the letter to, empty when nothing
  std::string hostDirectory;    // None: the host path of the directory searched
};

SpecCheck CheckSpec(const Bytes& spec);

// For a move of DOS path `from` to DOS path `to` refused because the target
// exists: true when the host no longer shows the file under its name where
// `from` found it, while `to` reaches a file that is there: another run or
// program has moved it into the target already.
bool MovedToTargetMeanwhile(const Bytes& from, const Bytes& to);
