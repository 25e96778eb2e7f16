#!/usr/bin/env python3
"""Renders ohmix.svg into ohmix.png (256 x 256) without any image library.

Reads only what the icon uses: <rect> (with rx) and <polygon>, filled with a "#rrggbb" colour, in
document order; each pixel is sampled 4 x 4 times. Run it again after changing the SVG."""
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib
from pathlib import Path

SIZE, SAMPLES = 256, 4
here = Path(__file__).resolve().parent
root = ET.parse(here / "ohmix.svg").getroot()
scale = SIZE / float(root.get("viewBox").split()[2])


def colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def inside_polygon(points, x, y):
    hit = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def inside_rect(r, x, y):
    left, top, w, h, rx = r
    if not (left <= x <= left + w and top <= y <= top + h):
        return False
    cx = min(max(x, left + rx), left + w - rx)
    cy = min(max(y, top + rx), top + h - rx)
    return (x - cx) ** 2 + (y - cy) ** 2 <= rx * rx


shapes = []
for e in root:
    tag = e.tag.split("}")[-1]
    if tag == "rect":
        r = tuple(float(e.get(k, 0)) for k in ("x", "y", "width", "height", "rx"))
        shapes.append((lambda x, y, r=r: inside_rect(r, x, y), colour(e.get("fill"))))
    elif tag == "polygon":
        nums = [float(n) for n in re.split(r"[ ,]+", e.get("points").strip())]
        pts = list(zip(nums[0::2], nums[1::2]))
        shapes.append((lambda x, y, p=pts: inside_polygon(p, x, y), colour(e.get("fill"))))

rows = bytearray()
for py in range(SIZE):
    rows.append(0)  # no filter
    for px in range(SIZE):
        acc = [0, 0, 0, 0]
        for sy in range(SAMPLES):
            for sx in range(SAMPLES):
                x = (px + (sx + 0.5) / SAMPLES) / scale
                y = (py + (sy + 0.5) / SAMPLES) / scale
                for test, rgb in reversed(shapes):
                    if test(x, y):
                        acc = [acc[0] + rgb[0], acc[1] + rgb[1], acc[2] + rgb[2], acc[3] + 255]
                        break
        n = SAMPLES * SAMPLES
        covered = acc[3] // 255
        rgb = [c // covered if covered else 0 for c in acc[:3]]
        rows += bytes(rgb + [acc[3] // n])


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
(here / "ohmix.png").write_bytes(png)
sys.stdout.write("wrote %s\n" % (here / "ohmix.png"))
