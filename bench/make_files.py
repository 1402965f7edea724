#!/usr/bin/env python3
"""Fills a directory with N small, valid GIF files for the benchmark.

Name styles:
  upper  P0000001.GIF                 valid 8.3 names, shown as they are
  lower  p0000001.gif                 valid 8.3 names, shown upper-cased
  long   holiday-photo-0000001.gif    every file behind an alias
  pairs  P0000001.GIF, p0000001.gif   case pairs: the upper-case name shown as
                                      it is, its lower-case twin under an alias

The headers cycle through a few screens so that every display mode and
several colour counts occur. Only that handful of byte patterns is built
(once); each file is then one open, one write and one close.

  make_files.py DIR COUNT [--style upper|lower|long]

DIR is made when missing; files already in it are left alone (names that
the run writes are overwritten)."""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from make_gif import gif_bytes  # noqa: E402

# (width, height, colour bits, version): EGA at 350 and at 200 lines, VGA,
# SVGA with few and with many colours, MCGA; both signatures.
SCREENS = [
    (640, 350, 4, b"87a"),  # 16 colours, EGA
    (640, 200, 1, b"89a"),  # 2 colours, EGA
    (640, 480, 4, b"89a"),  # 16 colours, VGA
    (800, 600, 4, b"87a"),  # 16 colours, SVGA
    (320, 200, 8, b"89a"),  # 256 colours, MCGA
    (640, 480, 8, b"89a"),  # 256 colours, SVGA
    (320, 200, 5, b"87a"),  # 32 colours, MCGA
    (1024, 768, 7, b"89a"),  # 128 colours, SVGA
]

NAME_FORMATS = {
    "upper": "P{:07d}.GIF",
    "lower": "p{:07d}.gif",
    "long": "holiday-photo-{:07d}.gif",
    "pairs": None,  # made in make_files
}


def make_files(directory, count, style):
    patterns = [gif_bytes(w, h, bits, version) for (w, h, bits, version) in SCREENS]
    name_format = NAME_FORMATS[style]
    os.makedirs(directory, exist_ok=True)
    dir_fd = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    write, open_, close = os.write, os.open, os.close
    kinds = len(patterns)
    try:
        for number in range(1, count + 1):
            if style == "pairs":
                name = ("P{:07d}.GIF" if number % 2 else "p{:07d}.gif").format((number + 1) // 2)
            else:
                name = name_format.format(number)
            fd = open_(name, flags, 0o644, dir_fd=dir_fd)
            write(fd, patterns[number % kinds])
            close(fd)
    finally:
        os.close(dir_fd)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("directory")
    parser.add_argument("count", type=int)
    parser.add_argument("--style", choices=sorted(NAME_FORMATS), default="upper")
    args = parser.parse_args()
    if not 0 <= args.count <= 9999999:
        parser.error("count must be 0 to 9999999 (seven digits in the names)")
    make_files(args.directory, args.count, args.style)


if __name__ == "__main__":
    main()
