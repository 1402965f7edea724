// The rename of DOS function 56h over the directory tables: it renames a
// file and moves it to another directory of the same drive, and it never
// replaces anything.
#pragma once

#include "platform/base/bytes.h"
#include "platform/dosfs/names/dos_errors.h"

// How long a move waits for a lock that another process holds, and what
// ends the wait early.
struct LockWait {
  int limitMs = 0;           // 0: one try
  bool (*stop)() = nullptr;  // asked between tries; may be null
};

// Moves the file at DOS path `from` to DOS path `to`.
//
// The target's last part is cut to 8.3 (CutToEightThree). When the cut
// name is the DOS name of the file being moved, the file keeps its own host
// name (car.gif moved into SVGA\ as CAR.GIF stays car.gif, and
// holiday-photo.gif moved as HOLIDA~1.GIF stays holiday-photo.gif) and
// shows in its new directory under the name that directory gives it: an
// alias of its own there when it had one. When the cut drops characters, the
// host keeps every one: a target that is some text followed by the name the
// file was found under (SVGAHOLIDA~1.GIF for HOLIDA~1.GIF) gets that text,
// upper case, followed by the file's whole host name (SVGAholiday-photo.gif),
// any other target its whole name, upper case; either shows under an alias,
// and is refused where the cut name would be (below) or where its host name
// meets an entry (FindArrivalClash). Otherwise the new host name is the cut
// name as the program gave it, upper case (CAR.GIF moved as SVGACAR.GIF),
// and the file shows under it, or, when that is no valid short name
// (IsShortName: a blank, a byte past 7Fh), under an alias as for any other
// entry.
//
// Answers: 2 for a source that does not exist (or is a hidden file, a FIFO,
// socket, device or dangling link), 5 for a source that is a directory; 3
// for a directory on either side that does not exist; 5 for a target that
// exists: for a file that keeps its host name, an entry that this host name
// meets there (FindArrivalClash: the same host name or a case twin, or for
// a valid short name the same DOS name; the file itself included, so a
// rename onto itself), for any other, one that the target name reaches as
// an open would (LookupPart: a DOS name the directory shows, or a host name
// that differs only in letter case); or one
// that exists on the host: the host is asked to refuse an existing target
// atomically (HostRenameNoReplace), so a file that appears under the
// target name at the same moment is not replaced either; 17 for a target on another drive letter or on
// another host file system (the file is never copied); kDosInvalidName for a bad name on either side, a
// wildcard in either last part included; 15 for a drive that does not exist. A symbolic link is moved as the
// link it is, and only where it then still leads to its file: a link whose text is a relative path moves only
// within its directory, else 5 with the extended code kDosLinkNotMoved. What the rename moved is looked at on
// the object at its new name, and anything but a regular file or such a link goes back (a directory put under
// the name just before the rename answers 5, a FIFO or the like 2). A host without a safe no-replace move
// (HostRenameNoReplace) answers 1. The target directory's lock (below) not
// had within `wait` answers 5 with the extended code kDosLockViolation,
// nothing done. A fault planted at FaultPoint::Rename fails the rename with its code
// before anything else is done. On success both directories' tables are updated in place.
//
// Runs of the program that move into one directory take turns there under
// the directory's lock (HostLockDirectory). While another process holds it
// the lock is tried again, without blocking, for `wait.limitMs` at most,
// and `wait.stop` is asked between the tries: true ends the wait at once.
// A file system without such locks moves without.
DosFailure DosRename(const Bytes& from, const Bytes& to, const LockWait& wait = LockWait{});
