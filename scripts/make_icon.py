#!/usr/bin/env python3
"""Draws the program's icon (a flame over a three-pin link on a blue tile) as PNG files.

    scripts/make_icon.py            # writes app/icons/ovex-terminal-<size>.png for 48, 64, 128 and 256,
                                    # and app/icons/ovex-terminal.ico, the Windows programs' icon

Plain Python, no imaging library: each pixel is the mean of 4 x 4 samples of the shapes below.
"""
import math
import pathlib
import struct
import zlib

SIZES = (48, 64, 128, 256)
# What Explorer, the task bar and the Start menu ask for, at 100 % to 200 % scaling.
ICO_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
SAMPLES = 4


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rgb(text):
    return tuple(int(text[i:i + 2], 16) / 255 for i in (1, 3, 5))


TILE_TOP, TILE_BOTTOM = rgb("#2B6CB0"), rgb("#1A365D")
FLAME_TOP, FLAME_BOTTOM = rgb("#F6AD55"), rgb("#DD6B20")
CORE = rgb("#FEFCBF")
PIN = rgb("#E2E8F0")


def in_rounded_square(x, y, margin=0.04, radius=0.18):
    lo, hi = margin + radius, 1 - margin - radius
    dx = max(lo - x, 0, x - hi)
    dy = max(lo - y, 0, y - hi)
    return margin <= x <= 1 - margin and margin <= y <= 1 - margin and dx * dx + dy * dy <= radius * radius


def in_flame(x, y, top, bottom, half_width):
    """A flame: a pointed tip widening to a round base."""
    if not top <= y <= bottom:
        return False
    t = (y - top) / (bottom - top)
    lean = 0.03 * math.sin(t * math.pi) * (half_width / 0.22)
    if t < 0.6:
        width = half_width * (t / 0.6) ** 1.5
    else:
        width = half_width * math.sqrt(max(0.0, 1 - ((t - 0.6) / 0.4) ** 2))
    return abs(x - 0.5 - lean) <= width


def in_pin(x, y):
    return any((x - cx) ** 2 + (y - 0.86) ** 2 <= 0.04 ** 2 for cx in (0.32, 0.5, 0.68))


def in_link(x, y):
    return 0.28 <= x <= 0.72 and abs(y - 0.86) <= 0.012


def sample(x, y):
    """Colour and cover (0 or 1) at one point of the unit square."""
    if not in_rounded_square(x, y):
        return (0, 0, 0), 0
    if in_flame(x, y, 0.36, 0.74, 0.10):
        return CORE, 1
    if in_flame(x, y, 0.12, 0.76, 0.22):
        return mix(FLAME_TOP, FLAME_BOTTOM, (y - 0.12) / 0.64), 1
    if in_pin(x, y) or in_link(x, y):
        return PIN, 1
    return mix(TILE_TOP, TILE_BOTTOM, y), 1


def pixel(px, py, size):
    red = green = blue = cover = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            colour, alpha = sample((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
            red += colour[0] * alpha
            green += colour[1] * alpha
            blue += colour[2] * alpha
            cover += alpha
    if cover == 0:
        return bytes(4)
    return bytes((round(255 * red / cover), round(255 * green / cover), round(255 * blue / cover),
                  round(255 * cover / SAMPLES ** 2)))


def png(size):
    rows = b"".join(b"\0" + b"".join(pixel(px, py, size) for px in range(size)) for py in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def ico(sizes):
    """A Windows icon file whose images are PNG, as Windows Vista and later read them."""
    images = [png(size) for size in sizes]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        side = size if size < 256 else 0
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return header + entries + b"".join(images)


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "app" / "icons"
    folder.mkdir(exist_ok=True)
    for size in SIZES:
        (folder / f"ovex-terminal-{size}.png").write_bytes(png(size))
    (folder / "ovex-terminal.ico").write_bytes(ico(ICO_SIZES))


if __name__ == "__main__":
    main()
