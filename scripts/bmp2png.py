#!/usr/bin/env python3
"""A 24-bit BMP (as the Windows window test saves its screenshot) as a PNG.

    bmp2png.py IN.bmp OUT.png
"""
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
offset = struct.unpack_from("<I", data, 10)[0]
width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
if bits != 24:
    sys.exit("bmp2png: only 24-bit pictures")
stride = (width * 3 + 3) & ~3
rows = []
for y in range(abs(height)):
    src = y if height < 0 else abs(height) - 1 - y
    row = data[offset + src * stride: offset + src * stride + width * 3]
    rows.append(b"\0" + b"".join(row[x * 3 + 2: x * 3 + 3] + row[x * 3 + 1: x * 3 + 2] + row[x * 3: x * 3 + 1] for x in range(width)))


def chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)


png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
with open(sys.argv[2], "wb") as f:
    f.write(png)
