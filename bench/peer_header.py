#!/usr/bin/env python3
"""The peer a user writes in a minute: the GIFs of a directory in name
order, 11 bytes read from each and one line printed per file (name,
signature, screen size, colours). For the benchmark's comparison of peers.

    peer_header.py DIRECTORY"""

import os
import sys


def main():
    directory = sys.argv[1]
    out = []
    for name in sorted(os.listdir(directory)):
        if name.startswith(".") or not name.lower().endswith(".gif"):
            continue
        with open(os.path.join(directory, name), "rb") as picture:
            header = picture.read(11)
        if len(header) < 11:
            out.append(f"{name}: too short\n")
            continue
        width = header[6] | header[7] << 8
        height = header[8] | header[9] << 8
        colours = 2 << (header[10] & 7)
        out.append(f"{name} {header[:6].decode('latin-1')} {width}x{height} in {colours} colours\n")
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
