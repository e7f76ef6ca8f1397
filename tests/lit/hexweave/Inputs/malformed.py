"""Writes the malformed HEX inputs of malformed.test into a directory."""
import os
import sys

out = sys.argv[1]
files = {
    'badhex.hex': ':10000000G00102030405060708090A0B0C0D0E0F78\n:00000001FF\n',
    'short.hex': ':1000000000010203\n:00000001FF\n',
    'eof.hex': ':10000000000102',
    'overlap.hex': ':0400000001020304F2\n:00000001FF\n',
    'overlap2.hex': ':0200010055AAFE\n:00000001FF\n',
    'past4g.hex': ':02000004FFFFFC\n:04FFFE00010203040C\n:00000001FF\n',
    'type02.hex': ':020000021000EC\n:00000001FF\n',
    'badsum.hex': ':0400000001020304F0\n:00000001FF\n',
    'noend.hex': ':0400000001020304F2\n',
    # A record line of 10 MB: 255 data bytes are read, the rest of the
    # line is skipped up to the next record.
    'huge.hex': ':FF000000' + '00' * (5 * 1024 * 1024) + '\n:00000001FF\n',
    'hugejunk.hex': ':' + 'Z' * (10 * 1024 * 1024) + '\n',
}
for name, text in files.items():
    with open(os.path.join(out, name), 'w') as f:
        f.write(text)
