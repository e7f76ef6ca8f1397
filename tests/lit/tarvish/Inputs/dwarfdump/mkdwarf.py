#!/usr/bin/env python3
"""Puts hand-made DWARF sections into an ELF file written by tarvish.

Usage: mkdwarf.py input.elf output.elf [damaged]

With "damaged" the sections are broken instead: a unit longer than its
section, an abbreviation table cut inside an attribute list, a line
prologue longer than its section, an address-range unit with a pointer
size of 3, and a name table placed past the end of the file.

Each replaced section's new contents are appended to the file and its
section header is pointed at them; everything else stays as it was.
"""
import struct
import sys


def uleb(v):
    out = b""
    while True:
        b = v & 0x7F
        v >>= 7
        if v:
            out += bytes([b | 0x80])
        else:
            return out + bytes([b])


def line_unit(opcode_base, lengths, line_base, line_range, min_inst, files, program):
    """One line program of DWARF 3: header, tables and statement program."""
    tables = b"\0"  # no include directories
    for name in files:
        tables += name.encode() + b"\0" + uleb(0) + uleb(0) + uleb(0)
    tables += b"\0"
    after_header_length = struct.pack("<BBbBB", min_inst, 1, line_base, line_range,
                                      opcode_base) + bytes(lengths) + tables
    body = struct.pack("<H", 3) + struct.pack("<I", len(after_header_length)) \
        + after_header_length + program
    return struct.pack("<I", len(body)) + body


def ext(sub, operand):
    return b"\0" + uleb(len(operand) + 1) + bytes([sub]) + operand


STANDARD_LENGTHS = [0, 1, 1, 1, 1, 0, 0, 0, 1]

# Unit 1 knows thirteen opcodes (opcode base 13): opcodes 10 and 12 and the
# extended opcode 0x80 are unknown to the dump, as is a set_address of three
# bytes; the program still runs to its end.
unit1 = line_unit(
    13, STANDARD_LENGTHS + [0, 0, 1], -5, 14, 2, ["a.c"],
    ext(2, struct.pack("<I", 0x100))
    + b"\x0a"
    + b"\x0c" + uleb(133)
    + ext(0x80, b"\xaa\xbb")
    + ext(2, b"\x01\x02\x03")
    + b"\x01"
    + bytes([13 + 14 + 7])  # special: address +2, line -5 + 7
    + ext(1, b""))
# Unit 2 has the layout of the writer's KOR18 programs (opcode base 10, line
# range 20, minimum instruction length 2): const_add_pc advances by 24.
unit2 = line_unit(10, STANDARD_LENGTHS, -15, 20, 2, ["b.c"],
                  ext(2, struct.pack("<I", 0x400)) + b"\x08" + b"\x01" + ext(1, b""))
# Unit 3 has no file names: the dump ends there.
unit3 = line_unit(10, STANDARD_LENGTHS, -15, 20, 2, [], ext(1, b""))
LINE = unit1 + unit2 + unit3

# Abbreviations: 1 a unit with children, 2 a user-defined tag whose
# children byte is 2, 3 a unit without children.
ABBREV = (uleb(1) + uleb(0x11) + b"\x01" + uleb(0x03) + uleb(0x08) + uleb(0x13) + uleb(0x0B)
          + b"\0\0"
          + uleb(2) + uleb(0x4081) + b"\x02" + uleb(0x2001) + uleb(0x05) + b"\0\0"
          + uleb(3) + uleb(0x11) + b"\x00" + uleb(0x03) + uleb(0x08) + b"\0\0"
          + b"\0")


def info_unit(entries):
    body = struct.pack("<HIB", 2, 0, 4) + entries
    return struct.pack("<I", len(body)) + body


# Unit 1: its top entry, one child, the end of the children and zero
# padding up to the unit's end.  Unit 2 follows.
INFO = (info_unit(uleb(1) + b"a.c\0" + b"\x01" + uleb(2) + struct.pack("<H", 0x1234) + b"\0"
                  + b"\0\0\0")
        + info_unit(uleb(3) + b"b.c\0"))

# One address range (0x200, 0x80) after the header's padding.
ARANGES_BODY = struct.pack("<HIBB", 2, 0, 4, 0) + b"\0" * 4 + struct.pack("<II", 0x200, 0x80) \
    + struct.pack("<II", 0, 0)
ARANGES = struct.pack("<I", len(ARANGES_BODY)) + ARANGES_BODY

REPLACE = {".debug_line": LINE, ".debug_abbrev": ABBREV, ".debug_info": INFO,
           ".debug_aranges": ARANGES}


DAMAGED = {
    ".debug_info": struct.pack("<IHIB", 0x100, 2, 0, 4) + uleb(1) + b"a.c",
    ".debug_abbrev": uleb(1) + uleb(0x11) + b"\x01" + uleb(0x03),
    ".debug_line": struct.pack("<IHI", 0x40, 3, 0x7FFFFFF0) + b"\0" * 12,
    ".debug_aranges": struct.pack("<IHIBB", 20, 2, 0, 3, 0) + b"\0" * 12,
}


def main():
    global REPLACE
    damaged = len(sys.argv) > 3 and sys.argv[3] == "damaged"
    if damaged:
        REPLACE = DAMAGED
    data = bytearray(open(sys.argv[1], "rb").read())
    shoff, = struct.unpack_from("<I", data, 32)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 46)
    names_at = shoff + shstrndx * shentsize
    names_off, names_size = struct.unpack_from("<II", data, names_at + 16)
    names = bytes(data[names_off:names_off + names_size])
    for i in range(shnum):
        at = shoff + i * shentsize
        name_off, = struct.unpack_from("<I", data, at)
        name = names[name_off:names.index(b"\0", name_off)].decode()
        if name in REPLACE:
            contents = REPLACE[name]
            struct.pack_into("<II", data, at + 16, len(data), len(contents))
            data += contents
        elif damaged and name == ".debug_pubnames":
            struct.pack_into("<I", data, at + 16, 0x7FFFFF00)
    open(sys.argv[2], "wb").write(bytes(data))


main()
