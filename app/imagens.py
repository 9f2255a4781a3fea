#!/usr/bin/env python3
"""The window's pictures, one set for both views, drawn here from simple
shapes (so the repository holds no binary image): the application's icon and
the pictures of the buttons. Each is written as an .ico, which the Windows
view's resource script takes; each button picture also greyed, as a disabled
button shows it, and both as one PNG per size, which the Qt view's resources
take: NAME.ico, NAME-cinza.ico, NAME-SIZE.png, NAME-cinza-SIZE.png. The
images are 32-bit colour with alpha. Same input, same bytes.

    imagens.py OUTPUT_FOLDER
"""
import math
import os
import struct
import sys
import zlib

# 12 and 18: the smaller picture beside a caption that would not fit with
# the usual one, at 96 and 144 dpi.
SIZES = (12, 16, 18, 20, 24, 32, 48)
SUB = 4  # subsamples per pixel side


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w, a0=0.0, a1=360.0):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not (r - w / 2 <= d <= r + w / 2):
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (a0 <= a <= a1) if a0 <= a1 else (a >= a0 or a <= a1)
    return inside


def line(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= w / 2
    return inside


def polygon(points):
    def inside(x, y):
        c = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                c = not c
        return c
    return inside


# Every picture on a 64 x 64 canvas: (shape, RGBA) from back to front.
NAVY, PAPER, FOLD = (31, 58, 95, 255), (244, 247, 251, 255), (201, 214, 232, 255)
LINES, GREEN, WHITE = (91, 122, 166, 255), (46, 139, 87, 255), (255, 255, 255, 255)
BLUE, YELLOW, DARK_YELLOW = (42, 111, 201, 255), (240, 196, 70, 255), (196, 146, 30, 255)
RED = (200, 45, 45, 255)

sheet = [(10, 4), (40, 4), (52, 16), (52, 60), (10, 60)]
inner = [(12.5, 6.5), (39, 6.5), (49.5, 17), (49.5, 57.5), (12.5, 57.5)]
PICTURES = {
    # A sheet of a table with a round seal that carries a check mark.
    "aplicacao": [(polygon(sheet), NAVY), (polygon(inner), PAPER), (polygon([(40, 4), (40, 16), (52, 16)]), FOLD)]
    + [(line(17, y, 44, y, 3), LINES) for y in (24, 32, 40)]
    + [(disc(45, 47, 16.5), WHITE), (disc(45, 47, 15), GREEN),
       (line(38, 47, 43, 53, 4.5), WHITE), (line(43, 53, 53, 41, 4.5), WHITE)],
    # An open folder.
    "pasta": [(polygon([(4, 14), (24, 14), (30, 20), (58, 20), (58, 54), (4, 54)]), DARK_YELLOW),
              (polygon([(12, 28), (62, 28), (54, 54), (4, 54)]), YELLOW)],
    # A check mark.
    "criticar": [(line(10, 34, 26, 50, 10), GREEN), (line(26, 50, 54, 16, 10), GREEN)],
    # A question mark on a round blue badge.
    "ajuda": [(disc(32, 32, 30), BLUE), (ring(32, 23, 10, 7, 330, 180), WHITE),
              (line(40.5, 28, 32, 35, 7), WHITE), (line(32, 35, 32, 41, 7), WHITE), (disc(32, 50, 4.5), WHITE)],
    # A sheet with an arrow out of it: the report goes to a file.
    "exporta": [(polygon([(10, 4), (36, 4), (46, 14), (46, 60), (10, 60)]), NAVY),
                (polygon([(12.5, 6.5), (35, 6.5), (43.5, 15), (43.5, 57.5), (12.5, 57.5)]), PAPER)]
    + [(line(17, y, 36, y, 3), LINES) for y in (22, 30, 38, 46)]
    + [(line(30, 40, 54, 40, 7), GREEN), (polygon([(48, 28), (62, 40), (48, 52)]), GREEN)],
    # A cross: the window goes.
    "fechar": [(line(14, 14, 50, 50, 10), RED), (line(50, 14, 14, 50, 10), RED)],
}
BUTTONS = ("pasta", "criticar", "ajuda", "exporta", "fechar")


def render(shapes, size):
    pixels = []
    scale = 64.0 / size
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) * scale
                    y = (py + (sy + 0.5) / SUB) * scale
                    colour = (0, 0, 0, 0)
                    for inside, c in shapes:
                        if inside(x, y):
                            colour = c
                    a = colour[3] / 255.0
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [round(acc[i] / acc[3]) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row.append((rgb[0], rgb[1], rgb[2], round(alpha * 255)))
        pixels.append(row)
    return pixels


def greyed(pixels):
    """A disabled button's picture: the same shape, its colours turned to a
    light grey by their brightness, so the lines of the picture still show on
    the button's face and nothing reads as enabled."""
    out = []
    for row in pixels:
        line_ = []
        for r, g, b, a in row:
            v = round(120 + 0.45 * (0.299 * r + 0.587 * g + 0.114 * b))
            line_.append((v, v, v, a))
        out.append(line_)
    return out


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for size, pixels in images:
        bmp = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
        for row in reversed(pixels):  # bottom-up
            bmp += b"".join(struct.pack("BBBB", b, g, r, a) for r, g, b, a in row)
        # The AND mask, for whatever draws the image without its alpha
        # channel: set where the picture is fully transparent.
        mask_row = ((size + 31) // 32) * 4
        for row in reversed(pixels):
            bits = bytearray(mask_row)
            for x, (_, _, _, a) in enumerate(row):
                if a == 0:
                    bits[x // 8] |= 0x80 >> (x % 8)
            bmp += bytes(bits)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(bmp), offset)
        blobs += bmp
        offset += len(bmp)
    return header + entries + blobs


def png(pixels):
    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))
    size = len(pixels)
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write(folder, name, data):
    # A part file of this process's own: two build steps may draw at once.
    target = os.path.join(folder, name)
    part = "%s.%d.part" % (target, os.getpid())
    with open(part, "wb") as f:
        f.write(data)
    os.replace(part, target)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, shapes in PICTURES.items():
        images = [(s, render(shapes, s)) for s in SIZES]
        variants = [(name, images)]
        if name in BUTTONS:
            variants.append((name + "-cinza", [(s, greyed(p)) for s, p in images]))
        for base, imgs in variants:
            write(out, base + ".ico", ico(imgs))
            if name in BUTTONS:
                for s, p in imgs:
                    write(out, "%s-%d.png" % (base, s), png(p))


if __name__ == "__main__":
    main()
