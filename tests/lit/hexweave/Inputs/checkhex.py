"""Reads an Intel HEX file and checks hexweave's checksum results against
Python's own: checkhex.py FILE KIND START END DEST, KIND one of sum16
(16-bit sum, high byte first), crc16 (CRC-16 with 0x1021 from 0, high byte
first) and sha256 (the digest in reversed order)."""
import binascii
import hashlib
import sys


def read_hex(path):
    memory, upper = {}, 0
    for line in open(path):
        line = line.strip()
        if not line.startswith(':'):
            continue
        raw = bytes.fromhex(line[1:])
        count, address, kind = raw[0], raw[1] << 8 | raw[2], raw[3]
        assert sum(raw) & 0xFF == 0, 'bad checksum: ' + line
        if kind == 0:
            for i in range(count):
                memory[(upper << 16) + address + i] = raw[4 + i]
        elif kind == 4:
            upper = raw[4] << 8 | raw[5]
    return memory


path, kind, start, end, dest = sys.argv[1], sys.argv[2], *(int(a, 16) for a in sys.argv[3:6])
memory = read_hex(path)
data = bytes(memory.get(a, 0) for a in range(start, end + 1))
if kind == 'sum16':
    expected = (sum(data) & 0xFFFF).to_bytes(2, 'big')
elif kind == 'crc16':
    expected = binascii.crc_hqx(data, 0).to_bytes(2, 'big')
else:
    expected = hashlib.sha256(data).digest()[::-1]
stored = bytes(memory.get(dest + i, -1) & 0xFF for i in range(len(expected)))
print(kind, 'matches' if stored == expected else 'differs: %s != %s' % (stored.hex(), expected.hex()))
