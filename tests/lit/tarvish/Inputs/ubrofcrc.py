#!/usr/bin/env python3
"""Copies a UBROF file and appends two checksum records and the end record.

The first checksum covers every byte of the input and its own type byte,
the second only its own type byte.
"""
import struct
import sys


def crc(data, value=0):
    for byte in data:
        for bit in range(8):
            if ((value >> 15) & 1) != ((byte >> bit) & 1):
                value = ((value << 1) ^ 0x8005) & 0xFFFF
            else:
                value = (value << 1) & 0xFFFF
    return value


data = open(sys.argv[1], "rb").read()
first = crc(data + b"\x3f")
out = data + b"\x3f" + struct.pack(">H", first)
out += b"\x3f" + struct.pack(">H", crc(b"\x3f")) + b"\xff"
open(sys.argv[2], "wb").write(out)
