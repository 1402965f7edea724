#!/usr/bin/env python3
"""Writes small, valid GIF files: header, logical screen descriptor, global
colour table, one tiny image (LZW-coded) and the trailer.

Used for the shipped samples (tools/make_samples.py) and by the benchmark's
file generator."""

import struct


def lzw_one_pixel(min_code_size):
    """LZW data for a single pixel of colour 0, as sub-blocks: the clear
    code, the pixel, the end code, each min_code_size + 1 bits wide (one
    code adds no table entry, so the width never grows)."""
    clear = 1 << min_code_size
    width = min_code_size + 1
    bits = clear | (0 << width) | ((clear + 1) << (2 * width))
    data = bits.to_bytes((3 * width + 7) // 8, "little")
    return bytes([len(data)]) + data + b"\x00"


def gif_bytes(width, height, colour_bits, version=b"89a"):
    """A GIF whose logical screen is width x height with 2**colour_bits
    colours in its global table, holding one 1x1 image."""
    if not 1 <= colour_bits <= 8:
        raise ValueError("colour_bits must be 1 to 8")
    size_field = colour_bits - 1
    packed = 0x80 | (size_field << 4) | size_field
    out = bytearray(b"GIF" + version)
    out += struct.pack("<HHBBB", width, height, packed, 0, 0)
    for index in range(1 << colour_bits):
        level = index * 255 // max(1, (1 << colour_bits) - 1)
        out += bytes((level, level, level))
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0)
    min_code_size = max(2, colour_bits)
    out.append(min_code_size)
    out += lzw_one_pixel(min_code_size)
    out += b"\x3b"
    return bytes(out)
