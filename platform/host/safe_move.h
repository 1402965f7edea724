// A move that never replaces a file, on any host file system that offers
// either a rename that refuses an existing name or hard links that can be
// checked. Where the file system lacks the rename flag this is a protocol of
// several steps (a hard link, a private directory, a roll-back), which is why
// it has a module of its own beside platform/host/host_fs.h.
#pragma once

// Moves `fromName` in `fromDirectoryFd` to `toName` in `toDirectoryFd`,
// never replacing an entry of the target name (-EEXIST then) and never
// removing a file it did not move. 0, or the negated errno.
//
// Atomically where the file system allows: renameat2 with RENAME_NOREPLACE.
// Where the file system does not know that flag, with every catchable signal
// held back: a hard link to the new name (which fails with EEXIST when the
// target exists); then whatever the old name holds is renamed into a fresh
// private directory beside it (a plain rename onto a name that cannot
// exist), and removed there only when it is the file that was linked; a
// file saved under the old name meanwhile goes back to it (a hard link that
// replaces nothing). A file system that keeps a removed file that is still
// open under a hidden name of its own (FUSE does, in the same directory)
// gets that name back in the old name's directory, so that the private
// directory is always removed: only a kill or a crash leaves one.
//
// A directory under the old name is refused with -EISDIR, nothing done (a
// directory has no hard links; a rename that could move it would be taken
// back). Where the file system has no hard links either, or shows the new
// name as another file than the old one (it numbers names apart, so no file
// can be told from another), no move is safe: -EOPNOTSUPP, nothing done (the
// new link is taken back).
int HostRenameNoReplace(int fromDirectoryFd, const char* fromName, int toDirectoryFd, const char* toName);
