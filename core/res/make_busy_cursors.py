#!/usr/bin/env python3
"""Draws the four animated busy cursors (crCursor_ajax01..04.ani): eight dots on a ring,
one bright dot running round; the four differ in colour. Run from this folder."""
import math
import struct

SIZE = 32
FRAMES = 8
COLOURS = [(0x20, 0x60, 0xC0), (0x20, 0x90, 0x40), (0xD0, 0x70, 0x10), (0x60, 0x60, 0x60)]


def frame(step, colour):
    """One 32-bit cursor image (BGRA rows bottom-up) with its AND mask."""
    pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    for dot in range(FRAMES):
        angle = 2 * math.pi * dot / FRAMES
        cx = SIZE / 2 + 10 * math.cos(angle)
        cy = SIZE / 2 + 10 * math.sin(angle)
        age = (step - dot) % FRAMES
        fade = 1.0 - age / FRAMES
        r, g, b = (int(c * fade + 0xE0 * (1 - fade)) for c in colour)
        radius = 3.2 if age == 0 else 2.6
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    pixels[y][x] = (b, g, r, 0xFF)
    xor = b"".join(bytes(p) for row in reversed(pixels) for p in row)
    mask = b""
    for row in reversed(pixels):
        bits = 0
        for x, p in enumerate(row):
            if p[3] == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    # A .cur file: the directory with the hot spot in the middle, then the image.
    directory = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, SIZE // 2, SIZE // 2,
                                                           len(image), 22)
    return directory + image


def chunk(tag, data):
    pad = b"\0" if len(data) % 2 else b""
    return tag + struct.pack("<I", len(data)) + data + pad


def animation(colour):
    anih = struct.pack("<9I", 36, FRAMES, FRAMES, 0, 0, 0, 0, 6, 1)  # 6 jiffies a frame, icons
    frames = b"fram" + b"".join(chunk(b"icon", frame(i, colour)) for i in range(FRAMES))
    body = b"ACON" + chunk(b"anih", anih) + chunk(b"LIST", frames)
    return chunk(b"RIFF", body)


for number, colour in enumerate(COLOURS, 1):
    with open(f"crCursor_ajax{number:02d}.ani", "wb") as f:
        f.write(animation(colour))
