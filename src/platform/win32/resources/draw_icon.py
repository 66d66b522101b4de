#!/usr/bin/env python3
"""Draws the program's icon (a clipboard holding an HTML tag) and writes it as
tagclip.ico beside this script: 16, 24, 32, 48 and 64 pixels as 32-bit
bitmaps, 256 as PNG. 16 and 24 pixels have a drawing of their own, with
fewer and bolder strokes on the pixel grid: the large one's thin edges, clip
hole and close "<>" blur into one blob there. Pure Python; run it again after
changing a shape. `draw_icon.py --png SIZE FILE` writes one size as a PNG,
to look at."""

import math
import struct
import sys
import zlib
from pathlib import Path

# The drawing on a 256-unit square, painted in this order.
BOARD = (0x8a, 0x5a, 0x2e)       # the clipboard's board
BOARD_EDGE = (0x5c, 0x3a, 0x1a)
PAPER = (0xfb, 0xfb, 0xf8)
PAPER_EDGE = (0xb8, 0xb8, 0xb0)
CLIP = (0xa7, 0xb0, 0xba)        # the metal clip
CLIP_EDGE = (0x4f, 0x57, 0x60)
TAG = (0x1f, 0x5f, 0xc8)         # the "<" and ">" of a tag


def in_round_rect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_segment(x, y, ax, ay, bx, by, half):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half * half


def shapes(size):
    """(test, colour) pairs, later ones painted over earlier ones. Edges and
    strokes keep at least about a pixel at the small sizes."""
    px = 256.0 / size  # one pixel in drawing units
    edge = max(8.0, 1.0 * px)
    stroke = max(22.0, 1.7 * px) / 2
    out = []

    def rr(x0, y0, x1, y1, r, colour, edge_colour):
        out.append((lambda x, y: in_round_rect(x, y, x0, y0, x1, y1, r),
                    edge_colour))
        out.append((lambda x, y: in_round_rect(x, y, x0 + edge, y0 + edge,
                                               x1 - edge, y1 - edge,
                                               max(r - edge, 0)), colour))

    rr(28, 30, 228, 250, 26, BOARD, BOARD_EDGE)
    rr(52, 62, 204, 230, 6, PAPER, PAPER_EDGE)
    rr(86, 8, 170, 70, 14, CLIP, CLIP_EDGE)
    hole = max(14.0, 1.2 * px)
    out.append((lambda x, y: in_round_rect(x, y, 128 - hole, 20, 128 + hole,
                                           20 + hole, hole / 2), CLIP_EDGE))
    # "<" and ">", each two strokes meeting at a point.
    for ax, ay, bx, by in ((110, 112, 74, 146), (74, 146, 110, 180),
                           (146, 112, 182, 146), (182, 146, 146, 180)):
        out.append((lambda x, y, s=(ax, ay, bx, by):
                    near_segment(x, y, *s, stroke), TAG))
    return out


def small_shapes(size):
    """The drawing for 16 and 24 pixels, on the same 256-unit square: a
    board with a one-pixel edge, plain paper, a solid clip, and a "<" and
    ">" of strokes two pixels wide with two pixels between them. Every edge
    is moved outwards to a whole pixel and every stroke's ends to the pixel
    centre they fall in, the right half mirroring the left, so that nothing
    falls on half a pixel (at 24 pixels a unit of 16 is one and a half)."""
    px = 256.0 / size

    def edge(v):
        if v > 128:
            return 256 - edge(256 - v)
        return math.floor(v / px) * px

    def centre(v):
        if v > 128:
            return 256 - centre(256 - v)
        return (math.floor(v / px) + 0.5) * px

    def rect(x0, y0, x1, y1, inset, r, colour):
        x0, y0, x1, y1 = (edge(v) for v in (x0, y0, x1, y1))
        return (lambda x, y: in_round_rect(x, y, x0 + inset, y0 + inset,
                                           x1 - inset, y1 - inset, r), colour)

    out = [rect(16, 32, 240, 256, 0, 2 * px, BOARD_EDGE),
           rect(16, 32, 240, 256, px, px, BOARD),
           rect(48, 64, 208, 240, 0, 0, PAPER),
           rect(80, 16, 176, 64, 0, 0, CLIP_EDGE)]
    stroke = (0.75 if size <= 16 else 1.0) * px
    for ax, ay, bx, by in ((104, 88, 56, 136), (56, 136, 104, 184),
                           (152, 88, 200, 136), (200, 136, 152, 184)):
        s = tuple(centre(v) for v in (ax, ay, bx, by))
        out.append((lambda x, y, s=s: near_segment(x, y, *s, stroke), TAG))
    return out


def render(size, samples=None):
    """Rows of (r, g, b, a) from top to bottom, each pixel the average of
    samples x samples points: one at 16 pixels, whose drawing is placed on
    the pixels themselves, four elsewhere."""
    if samples is None:
        samples = 1 if size <= 16 else 4
    drawing = small_shapes(size) if size <= 24 else shapes(size)
    scale = 256.0 / size
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            r = g = b = a = 0.0
            for sj in range(samples):
                for si in range(samples):
                    x = (i + (si + 0.5) / samples) * scale
                    y = (j + (sj + 0.5) / samples) * scale
                    colour = None
                    for test, c in drawing:
                        if test(x, y):
                            colour = c
                    if colour:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            n = samples * samples
            if a:
                row.append((round(r / a), round(g / a), round(b / a),
                            round(255 * a / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def bmp_entry(rows):
    """An icon image as a 32-bit bitmap: header, colours bottom-up, then the
    1-bit mask, whose rows are padded to 4 bytes."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0,
                         0, 0, 0)
    colours = b"".join(bytes((b, g, r, a)) for row in reversed(rows)
                       for r, g, b, a in row)
    mask_row = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for i, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    return header + colours + bytes(mask)


def png_entry(rows):
    width, height = len(rows[0]), len(rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))

    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0,
                                         0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An ICO file of (size, data) pairs."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                           len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--png":
        Path(sys.argv[3]).write_bytes(png_entry(render(int(sys.argv[2]))))
        return
    images = [(s, bmp_entry(render(s))) for s in (16, 24, 32, 48, 64)]
    images.append((256, png_entry(render(256, samples=2))))
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).with_name("tagclip.ico")
    target.write_bytes(ico(images))


if __name__ == "__main__":
    main()
