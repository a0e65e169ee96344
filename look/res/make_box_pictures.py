#!/usr/bin/env python3
"""Draws the message box's pictures: the message and question icons (24 x 24, 32 bits with
alpha) and the button glyphs (16 x 16, 24 bits; the bottom-left pixel's colour is left out).
Run from this folder; other picture scripts import its drawing functions."""
import math
import struct

KEY = (0xFF, 0x00, 0xFF)  # the glyphs' transparent colour


def blend(back, fore, a):
    return tuple(int(b + (f - b) * a) for b, f in zip(back, fore))


def coverage(inside, x, y, n=4):
    """The part of pixel (x, y) for which inside(px, py) holds, sampled n x n."""
    hits = sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for i in range(n) for j in range(n))
    return hits / (n * n)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def stroke(points, width):
    def inside(px, py):
        return any(seg_dist(px, py, *points[i], *points[i + 1]) <= width / 2 for i in range(len(points) - 1))
    return inside


def disc(cx, cy, r):
    return lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def arc(cx, cy, r, width, start, end):
    """A ring piece from angle start to end (degrees, clockwise from the top)."""
    def inside(px, py):
        d = math.hypot(px - cx, py - cy)
        if abs(d - r) > width / 2:
            return False
        a = math.degrees(math.atan2(px - cx, cy - py)) % 360
        return start <= a <= end if start <= end else a >= start or a <= end
    return inside


def union(*shapes):
    return lambda px, py: any(s(px, py) for s in shapes)


def question_mark(cx, top, scale):
    return union(arc(cx, top + 3.2 * scale, 3.0 * scale, 2.0 * scale, 290, 160),
                 stroke([(cx + 1.1 * scale, top + 5.9 * scale), (cx, top + 7.2 * scale), (cx, top + 9.0 * scale)],
                        2.0 * scale),
                 disc(cx, top + 11.6 * scale, 1.2 * scale))


def icon(size, colour, mark):
    """An icon image: a round badge with a light rim and a white mark."""
    c = size / 2
    badge = disc(c, c, c - 0.5)
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            a = coverage(badge, x, y)
            shade = 1.0 - 0.35 * (y / size)
            rgb = tuple(int(v * shade + 40 * (1 - shade)) for v in colour)
            rgb = blend(rgb, (0xFF, 0xFF, 0xFF), coverage(mark, x, y))
            row.append((rgb, a))
        pixels.append(row)
    xor = b"".join(bytes((b, g, r, int(a * 255))) for row in reversed(pixels) for (r, g, b), a in row)
    stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, (_, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image


def glyph(width, height, layers):
    """A 24-bit bitmap file; layers are (shape, colour, x offset) drawn in order on the key colour."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            rgb, a_total = KEY, 0.0
            for shape, colour, dx in layers:
                a = coverage(lambda px, py: shape(px - dx, py), x, y)
                if a > 0:
                    rgb = colour if rgb == KEY else blend(rgb, colour, a)
                    a_total = max(a_total, a)
            # Edges are blended with a light face colour, never with the key colour.
            if rgb != KEY and a_total < 1:
                rgb = blend((0xF0, 0xF0, 0xF0), rgb, a_total)
            row.append(rgb)
        rows.append(row)
    stride = (width * 3 + 3) & ~3
    bits = b"".join(bytes(v for r, g, b in row for v in (b, g, r)).ljust(stride, b"\0") for row in reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(bits), 0, 0, 54) + info + bits


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def main():
    info_mark = union(disc(12, 6.6, 1.7), stroke([(12, 10.2), (12, 18.0)], 3.0))
    write("BOX_INFO.ico", icon(24, (0x20, 0x60, 0xC0), info_mark))
    write("BOX_QUESTION.ico", icon(24, (0x20, 0x90, 0x50), question_mark(12, 5.0, 1.15)))

    check = stroke([(3.0, 8.5), (6.5, 12.0), (13.0, 4.0)], 2.4)
    cross = union(stroke([(4, 4), (12, 12)], 2.4), stroke([(12, 4), (4, 12)], 2.4))
    door = union(stroke([(3.5, 2.5), (3.5, 13.5), (9.5, 13.5)], 1.6), stroke([(3.5, 2.5), (9.5, 2.5), (9.5, 5.0)], 1.6),
                 stroke([(7.0, 8.0), (14.0, 8.0)], 1.8), stroke([(11.5, 5.5), (14.0, 8.0), (11.5, 10.5)], 1.8))
    help_mark = question_mark(8, 1.5, 1.0)
    write("BOX_YES.bmp", glyph(16, 16, [(check, (0x10, 0x90, 0x30), 0)]))
    write("BOX_NO.bmp", glyph(16, 16, [(cross, (0xC0, 0x20, 0x20), 0)]))
    write("BOX_CLOSE.bmp", glyph(16, 16, [(door, (0x20, 0x50, 0xA0), 0)]))
    # Two images side by side: enabled, then disabled.
    write("BOX_HELP.bmp", glyph(32, 16, [(help_mark, (0x20, 0x60, 0xC0), 0), (help_mark, (0x90, 0x90, 0x90), 16)]))


if __name__ == "__main__":
    main()
