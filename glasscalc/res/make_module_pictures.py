#!/usr/bin/env python3
"""Draws the main dialog's button glyph: a printer for "Drucken" (16 x 16, 24 bits; the
bottom-left pixel's colour is left out), with the message box's drawing functions. Run from
this folder."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "look", "res"))
from make_box_pictures import disc, glyph, stroke, union, write  # noqa: E402


def box(x0, y0, x1, y1):
    return lambda px, py: x0 <= px <= x1 and y0 <= py <= y1


def outline(x0, y0, x1, y1, width):
    return stroke([(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)], width)


def main():
    body = box(1.0, 6.0, 15.0, 11.5)
    paper_in = box(4.0, 1.0, 12.0, 6.0)
    paper_out = box(4.0, 9.5, 12.0, 15.0)
    lines = union(stroke([(5.5, 11.5), (10.5, 11.5)], 0.9), stroke([(5.5, 13.2), (9.0, 13.2)], 0.9))
    write("GLAS_PRINT.bmp",
          glyph(16, 16, [(paper_in, (0xFF, 0xFF, 0xFF), 0), (outline(4.0, 1.0, 12.0, 6.0, 1.0), (0x60, 0x60, 0x60), 0),
                         (body, (0x58, 0x60, 0x70), 0), (disc(12.8, 7.8, 0.9), (0x30, 0xC0, 0x40), 0),
                         (paper_out, (0xFF, 0xFF, 0xFF), 0), (outline(4.0, 9.5, 12.0, 15.0, 1.0), (0x60, 0x60, 0x60), 0),
                         (lines, (0x20, 0x50, 0xA0), 0)]))


if __name__ == "__main__":
    main()
