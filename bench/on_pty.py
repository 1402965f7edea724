#!/usr/bin/env python3
"""Runs a command on a fresh pseudo-terminal (80 by 25, cooked): the slave is
its controlling terminal, standard input and standard output; the master is
read as fast as it can be until the slave hangs up, and the bytes are
dropped. Standard error stays this script's. For profiling the terminal
case (bench/profile.sh); bench/measure.py does the same for its timings.

    bench/on_pty.py COMMAND [ARG...]"""

import fcntl
import os
import sys
import termios


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, bytes([25, 0, 80, 0, 0, 0, 0, 0]))
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            os.dup2(slave, 0)
            os.dup2(slave, 1)
            os.close(slave)
            os.close(master)
            os.execvp(sys.argv[1], sys.argv[1:])
        finally:
            os._exit(127)
    os.close(slave)
    received = 0
    while True:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # EIO: the slave is closed
            break
        if not chunk:
            break
        received += len(chunk)
    _, status = os.waitpid(pid, 0)
    print(f"on_pty: {received} bytes received", file=sys.stderr)
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
