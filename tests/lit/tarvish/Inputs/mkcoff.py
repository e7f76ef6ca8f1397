#!/usr/bin/env python3
"""Writes small COFF files, sound and damaged, into the current directory.

Each file has the converter's layout: file header, 18-byte optional header,
section headers, raw data, line entries, symbol table, string table.  The
damaged ones each break one count, offset or length a reader must check.
"""
import struct


def name_field(name, strings):
    raw = name.encode()
    if len(raw) <= 8:
        return raw.ljust(8, b"\0")
    offset = 4 + sum(len(s) + 1 for s in strings)
    strings.append(raw)
    return b"\0\0\0\0" + struct.pack("<I", offset)


def coff(sections=(), symbols=(), lines=(), nscns=None, nsyms=None,
         strlen=None, raw_name_offsets=None, opthdr=18, names=(), line_tables=None):
    """sections: (name, paddr, data bytes, flags); symbols: (name, value,
    scnum, sclass, numaux, aux bytes or None); lines: (section position,
    srcndx, lnno, paddr); names: strings placed first in the string table
    (the first at offset 4); line_tables: section position -> (lnnoptr,
    nlnno) written instead of the real ones."""
    strings = [n.encode() for n in names]
    sym_bytes = b""
    count = 0
    for name, value, scnum, sclass, numaux, aux in symbols:
        if isinstance(name, int):
            field = b"\0\0\0\0" + struct.pack("<I", name)
        else:
            field = name_field(name, strings)
        sym_bytes += field + struct.pack("<IhIBB", value, scnum, 0, sclass, numaux)
        count += 1
        if aux is not None:
            sym_bytes += aux.ljust(20, b"\0")
            count += 1
    section_table = b""
    body = b""
    start = 20 + opthdr + 40 * len(sections)
    line_groups = {}
    for pos, srcndx, lnno, paddr in lines:
        line_groups.setdefault(pos, b"")
        line_groups[pos] += struct.pack("<IHIHI", srcndx, lnno, paddr, 0, 0)
    headers = []
    for pos, (name, paddr, data, flags) in enumerate(sections):
        if isinstance(name, int):
            field = b"\0\0\0\0" + struct.pack("<I", name)
        else:
            field = name_field(name, strings)
        scnptr = start + len(body) if data else 0
        body += data
        headers.append([field, paddr, len(data), scnptr, flags, pos])
    for h in headers:
        group = line_groups.get(h[5], b"")
        h.append(start + len(body) if group else 0)
        h.append(len(group) // 16)
        body += group
    for field, paddr, size, scnptr, flags, pos, lnnoptr, nlnno in headers:
        if isinstance(size, int) and pos in (raw_name_offsets or {}):
            size = raw_name_offsets[pos]
        if pos in (line_tables or {}):
            lnnoptr, nlnno = line_tables[pos]
        section_table += field + struct.pack("<IIIIIIHHI", paddr, 0, size, scnptr, 0,
                                             lnnoptr, 0, nlnno, flags)
    symptr = start + len(body)
    table = b"".join(s + b"\0" for s in strings)
    length = len(table) + 4 if strlen is None else strlen
    header = b"\x40\x12" + struct.pack(
        "<HIIIHH", len(sections) if nscns is None else nscns, 0, symptr,
        count if nsyms is None else nsyms, opthdr, 2)
    opt = struct.pack("<HIIII", 5000, 22900, 0x4A21, 14, 8).ljust(opthdr, b"\0")
    return header + opt + section_table + body + sym_bytes + struct.pack("<I", length) + table


def file_aux(strings_offset):
    return struct.pack("<I", strings_offset)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


TEXT = [("text", 0x80, bytes(range(8)), 0x20)]
SYMS = [("main", 0x100, 2, 2, 0, None), ("counter", 0x20, -1, 3, 0, None),
        ("a_rather_long_label", 0x104, 2, 6, 0, None)]

# Sound files: classes 4 and 5 are unknown to the reader, a line entry with
# line 0 switches to the file of the ".file" entry its address names.
write("classes.cof", coff(TEXT, SYMS + [("regvar", 1, 0, 4, 0, None),
                                        ("extdef", 2, 0, 5, 0, None)]))
write("switch.cof", coff(
    TEXT,
    [(".file", 0, -2, 103, 1, b"\x04\0\0\0"), (".file", 0, -2, 103, 1, b"\x0d\0\0\0"),
     ("first", 1, 1, 6, 0, None)],
    lines=[(0, 0, 7, 0x100), (0, 0, 0, 0), (0, 0, 9, 0x102)], names=["first.as", "second.as"]))
# Damaged files.
write("strbig.cof", coff(TEXT, SYMS, strlen=0x7FFFFFF0))
write("strshort.cof", coff(TEXT, SYMS, strlen=2))
write("symname.cof", coff(TEXT, [(0x10000, 1, 1, 6, 0, None)]))
write("secname.cof", coff([(0x7FFF0000, 0, b"\1", 0x20)], SYMS))
write("nscns.cof", coff(TEXT, SYMS, nscns=65535))
write("nsyms.cof", coff(TEXT, SYMS, nsyms=0x0FFFFFFF))
write("datasize.cof", coff(TEXT, SYMS, raw_name_offsets={0: 0x7FFFFFFF}))
write("lnnoptr.cof", coff(TEXT, SYMS, line_tables={0: (0x7FFFFFF0, 3)}))
write("filename.cof", coff(TEXT, [(".file", 0, -2, 103, 1, b"\xff\xff\xff\x7f")]))
# The last entry announces an auxiliary entry the table does not hold.
write("auxpast.cof", coff(TEXT, SYMS + [("tail", 1, 1, 6, 1, None)]))
# An optional header of 28 bytes: the reader does not know it, the dump
# reports its length and goes on.
write("opt28.cof", coff(TEXT, SYMS, opthdr=28))
# More ".file" entries than a fixed table of 8192 would hold; the last one
# is still found by a line entry.
many = [(".file", 0, -2, 103, 1, b"\x04\0\0\0")] * 9000
write("manyfiles.cof", coff(TEXT, many + [(".file", 0, -2, 103, 1, b"\x0d\0\0\0")],
                            lines=[(0, 0, 0, 2 * 9000), (0, 0, 5, 0x100)],
                            names=["first.as", "second.as"]))
# Identification takes at most 1000 sections.
write("nscns1000.cof", coff(TEXT, SYMS, nscns=1000))
write("nscns1001.cof", coff(TEXT, SYMS, nscns=1001))
