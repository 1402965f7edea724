#!/usr/bin/python3
"""A FUSE pass-through of one directory, for the tests of moves on file
systems that lack an atomic no-replace rename.

Usage: passthrough_fs.py SOURCE MOUNTPOINT [--no-links | --no-inode-numbers]
                         [--hold-open=NAME:GATE]

Built on the high-level API of libfuse 2 (fusepy), which knows no rename
flags: the kernel refuses renameat2 with RENAME_NOREPLACE on it (EINVAL), as
on FUSE drivers and network file systems without them. With --no-links it
refuses hard links too (EPERM), as a FAT image does. With --no-inode-numbers
it keeps hard links but lets libfuse number every name apart, as drivers
that do not pass inode numbers through do. With --hold-open, an open of a
file named NAME makes the file GATE.held and waits until the FIFO GATE has
been opened for writing and closed again, as an open on a hung network file system waits."""

import errno
import os
import sys

import fusepy


class PassThrough(fusepy.Operations):
    use_ns = True  # times in nanoseconds, both ways

    def __init__(self, root, links, hold=None):
        self.root = root
        self.links = links
        self.hold = hold

    def _full(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def access(self, path, mode):
        if not os.access(self._full(path), mode, follow_symlinks=False):
            raise fusepy.FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self._full(path), uid, gid)

    def getattr(self, path, fh=None):
        status = os.lstat(self._full(path))
        attributes = {key: getattr(status, key) for key in (
            "st_gid", "st_mode", "st_nlink", "st_size", "st_uid", "st_ino")}
        for key in ("st_atime", "st_ctime", "st_mtime"):
            attributes[key] = getattr(status, key + "_ns")
        return attributes

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._full(path))

    def readlink(self, path):
        return os.readlink(self._full(path))

    def mknod(self, path, mode, dev):
        os.mknod(self._full(path), mode, dev)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def statfs(self, path):
        status = os.statvfs(self._full(path))
        return {key: getattr(status, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files", "f_flag",
            "f_frsize", "f_namemax")}

    def unlink(self, path):
        os.unlink(self._full(path))

    def symlink(self, name, target):
        os.symlink(target, self._full(name))

    def rename(self, old, new):
        os.rename(self._full(old), self._full(new))

    def link(self, target, name):
        if not self.links:
            raise fusepy.FuseOSError(errno.EPERM)
        os.link(self._full(name), self._full(target))

    def utimens(self, path, times=None):
        os.utime(self._full(path), ns=times, follow_symlinks=False) if times else os.utime(self._full(path))

    def open(self, path, flags):
        if self.hold and os.path.basename(path) == self.hold[0]:
            open(self.hold[1] + ".held", "w").close()
            with open(self.hold[1], "rb") as gate:
                gate.read(1)
        return os.open(self._full(path), flags)

    def create(self, path, mode, fi=None):
        return os.open(self._full(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, length, offset, fh):
        return os.pread(fh, length, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        with open(self._full(path), "r+b") as file:
            file.truncate(length)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    links = "--no-links" not in sys.argv[3:]
    inode_numbers = "--no-inode-numbers" not in sys.argv[3:]
    hold = None
    for option in sys.argv[3:]:
        if option.startswith("--hold-open="):
            hold = option[len("--hold-open="):].split(":", 1)
    fusepy.FUSE(PassThrough(sys.argv[1], links, hold), sys.argv[2], foreground=True, use_ino=inode_numbers)
    return 0


if __name__ == "__main__":
    sys.exit(main())
