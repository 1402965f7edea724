#!/usr/bin/env python3
"""Writes the sample pictures of samples/: one for every display mode that
the classification can give, a lower-case name and a long name."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gif import gif_bytes  # noqa: E402

SAMPLES = [
    # name, width, height, colour bits
    ("CAR.GIF", 640, 480, 8),          # 256 colours, 480: SVGA
    ("CASTLE.GIF", 640, 350, 4),       # 16 colours, 350: EGA
    ("lowres.gif", 640, 200, 1),       # 2 colours, 200: EGA
    ("MAP.GIF", 640, 480, 4),          # 16 colours, 480: VGA
    ("PARROT.GIF", 320, 200, 8),       # 256 colours, 200: MCGA
    ("POSTER.GIF", 800, 600, 4),       # 16 colours, 600: SVGA
    ("holiday-photo.gif", 1024, 768, 8),  # a long name, shown by its alias
]


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "samples")
    os.makedirs(target, exist_ok=True)
    for name, width, height, bits in SAMPLES:
        version = b"87a" if name == "MAP.GIF" else b"89a"
        with open(os.path.join(target, name), "wb") as out:
            out.write(gif_bytes(width, height, bits, version))


if __name__ == "__main__":
    main()
