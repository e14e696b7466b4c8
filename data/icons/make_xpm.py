#!/usr/bin/env python3
"""Writes src/ui/pictures/tubalis.xpm, the 32 x 32 window icon, from the
shapes of tubalis.svg (sampled 4 x 4 per pixel, palette quantised)."""
import math, sys

SIZE, SCALE, SUB = 32, 48 / 32, 4

def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))

def steel(y):
    t = (y - 13) / 22
    top, mid, bot = (0xdf, 0xe6, 0xee), (0x8f, 0xa3, 0xb8), (0x3e, 0x53, 0x68)
    return lerp(top, mid, t / 0.45) if t < 0.45 else lerp(mid, bot, (t - 0.45) / 0.55)

def in_ellipse(x, y, cx, cy, rx, ry, grow=0.0):
    return ((x - cx) / (rx + grow)) ** 2 + ((y - cy) / (ry + grow)) ** 2 <= 1

def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)

OUTLINE = (0x26, 0x32, 0x3f)

def colour(x, y):
    line = [(10, 44), (19, 38), (26, 41), (38, 31)]
    if any(seg_dist(x, y, *line[i], *line[i + 1]) <= 1.25 for i in range(3)):
        return (0xd6, 0x20, 0x20)
    c = None
    if 4 - 0.75 <= x <= 40 + 0.75 and 13 - 0.75 <= y <= 35 + 0.75:
        inner = 4 + 0.75 <= x <= 40 - 0.75 and 13 + 0.75 <= y <= 35 - 0.75
        c = steel(y) if inner else OUTLINE
    if in_ellipse(x, y, 4, 24, 3, 11, 0.75):
        c = (0x8f, 0xa3, 0xb8) if in_ellipse(x, y, 4, 24, 3, 11, -0.75) else OUTLINE
    if in_ellipse(x, y, 40, 24, 5, 11, 0.75):
        c = (0xb9, 0xc6, 0xd3) if in_ellipse(x, y, 40, 24, 5, 11, -0.75) else OUTLINE
        if in_ellipse(x, y, 40, 24, 3, 7.5):
            c = (0x1c, 0x26, 0x30)
    if in_ellipse(x, y, 19, 22, 6, 3.5, 0.5):
        c = (0xc8, 0x50, 0x1e) if in_ellipse(x, y, 19, 22, 6, 3.5, -0.5) else (0x7a, 0x2a, 0x0c)
        if in_ellipse(x, y, 19, 21.5, 3, 1.5):
            c = (0xe8, 0x82, 0x3c)
    return c

def pixel(px, py):
    hits = []
    for sy in range(SUB):
        for sx in range(SUB):
            c = colour((px + (sx + 0.5) / SUB) * SCALE, (py + (sy + 0.5) / SUB) * SCALE)
            if c:
                hits.append(c)
    if len(hits) * 2 < SUB * SUB:
        return None
    # Quantised to 32 levels per channel so the palette stays small.
    return tuple(round(sum(h[i] for h in hits) / len(hits) / 32) * 32 if i >= 0 else 0
                 for i in range(3))

pixels = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
palette = sorted({p for row in pixels for p in row if p})
symbols = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-/"
assert len(palette) <= len(symbols)
code = {p: symbols[i] for i, p in enumerate(palette)}
out = ["/* XPM */", "static const char* const tubalis_xpm[] = {",
       f'"{SIZE} {SIZE} {len(palette) + 1} 1",', '". c None",']
for p in palette:
    out.append('"%s c #%02x%02x%02x",' % (code[p], *(min(v, 255) for v in p)))
rows = ['"' + "".join(code[p] if p else "." for p in row) + '"' for row in pixels]
out.append(",\n".join(rows))
out.append("};")
open(sys.argv[1], "w").write("\n".join(out) + "\n")
