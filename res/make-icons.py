#!/usr/bin/env python3
"""Draws the program's icons and writes them as .ico files beside this script.

The artwork is a list of three rows with check boxes (two ticked, one not) on
a rounded blue tile: the program switches the IDE's add-ins on and off. The
plugin list document icon shows the same list on a page with a folded corner.
Run it by hand after changing the artwork; the .ico files are committed.

    python3 res/make-icons.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # supersampling per axis

TILE_TOP = (0x2f, 0x8f, 0xe0)
TILE_BOTTOM = (0x15, 0x4a, 0xa8)
ROW = (0xf4, 0xf8, 0xff)
BOX = (0xff, 0xff, 0xff)
BOX_EDGE = (0x1b, 0x3f, 0x7a)
TICK = (0x1f, 0xa8, 0x4a)
PAGE = (0xfb, 0xfb, 0xfb)
PAGE_EDGE = (0x6b, 0x78, 0x8c)
FOLD = (0xd6, 0xdd, 0xe8)


def rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def near_segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def list_rows(x, y, left, top, right, bottom):
    """The three rows with their check boxes inside the given area, or None."""
    height = (bottom - top) / 3
    for row in range(3):
        row_top = top + row * height + height * 0.14
        row_bottom = top + (row + 1) * height - height * 0.14
        box_size = row_bottom - row_top
        box_left = left
        box_right = left + box_size
        if rounded_rect(x, y, box_left, row_top, box_right, row_bottom, box_size * 0.18):
            inner = box_size * 0.16
            if row < 2:
                # A tick from the lower left up to the upper right of the box.
                ax, ay = box_left + box_size * 0.22, row_top + box_size * 0.52
                mx, my = box_left + box_size * 0.42, row_top + box_size * 0.74
                bx, by = box_left + box_size * 0.80, row_top + box_size * 0.24
                w = box_size * 0.20
                if near_segment(x, y, ax, ay, mx, my, w) or near_segment(x, y, mx, my, bx, by, w):
                    return TICK
            if rounded_rect(x, y, box_left + inner, row_top + inner, box_right - inner,
                            row_bottom - inner, box_size * 0.08):
                return BOX
            return BOX_EDGE
        bar_top = row_top + box_size * 0.30
        bar_bottom = row_bottom - box_size * 0.30
        if rounded_rect(x, y, box_right + box_size * 0.28, bar_top, right, bar_bottom,
                        (bar_bottom - bar_top) / 2):
            return ROW
    return None


def app_pixel(x, y):
    if not rounded_rect(x, y, 0.02, 0.02, 0.98, 0.98, 0.20):
        return None
    colour = list_rows(x, y, 0.16, 0.17, 0.86, 0.83)
    return colour if colour else mix(TILE_TOP, TILE_BOTTOM, y)


def document_pixel(x, y):
    left, top, right, bottom, fold = 0.12, 0.02, 0.88, 0.98, 0.26
    if x < left or x > right or y < top or y > bottom:
        return None
    # The folded corner: the triangle above the diagonal is cut away.
    if x > right - fold and y < top + fold:
        if (x - (right - fold)) > (y - top):
            return None
        edge = abs((x - (right - fold)) - (y - top)) < 0.035
        return PAGE_EDGE if edge or x > right - 0.035 or y < top + 0.035 else FOLD
    if x < left + 0.035 or x > right - 0.035 or y > bottom - 0.035 or \
            (y < top + 0.035 and x < right - fold):
        return PAGE_EDGE
    colour = list_rows(x, y, 0.24, 0.36, 0.78, 0.88)
    if colour == ROW:
        return mix(TILE_TOP, TILE_BOTTOM, 0.5)
    return colour if colour else PAGE


def render(pixel, size):
    """RGBA rows, top row first, with supersampled edges."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = pixel((px + (sx + 0.5) / SAMPLES) / size,
                                   (py + (sy + 0.5) / SAMPLES) / size)
                    if colour:
                        covered += 1
                        for i in range(3):
                            acc[i] += colour[i]
            if covered:
                row.append(tuple(round(c / covered) for c in acc) +
                           (round(255 * covered / SAMPLES ** 2),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


# At 16 pixels the drawing is set by hand, pixel by pixel, to stay crisp:
# B tile, D box edge, G ticked box, W unticked box and rows, . transparent.
SMALL_APP = [
    "..BBBBBBBBBBBB..",
    ".BDDDDBBBBBBBBB.",
    "BBDGGDBWWWWWWWBB",
    "BBDGGDBWWWWWWWBB",
    "BBDDDDBBBBBBBBBB",
    "BBBBBBBBBBBBBBBB",
    "BBDDDDBBBBBBBBBB",
    "BBDGGDBWWWWWWWBB",
    "BBDGGDBWWWWWWWBB",
    "BBDDDDBBBBBBBBBB",
    "BBBBBBBBBBBBBBBB",
    "BBDDDDBBBBBBBBBB",
    "BBDWWDBWWWWWWWBB",
    "BBDWWDBWWWWWWWBB",
    ".BDDDDBBBBBBBBB.",
    "..BBBBBBBBBBBB..",
]


def pixel_map(lines):
    colours = {"D": BOX_EDGE, "G": TICK, "W": ROW}
    rows = []
    for y, line in enumerate(lines):
        row = []
        for ch in line:
            if ch == ".":
                row.append((0, 0, 0, 0))
            else:
                colour = colours.get(ch) or mix(TILE_TOP, TILE_BOTTOM, y / 15)
                row.append(colour + (255,))
        rows.append(row)
    return rows


def and_mask(rows, size):
    stride = ((size + 31) // 32) * 4
    data = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        data += bytes(bits)
    return data


def bitmap_header(size, bits, colours=0):
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, colours, 0)


def bmp32(rows, size):
    data = bitmap_header(size, 32)
    for row in reversed(rows):
        for r, g, b, a in row:
            data += bytes((b, g, r, a))
    return data + and_mask(rows, size)


def bmp8(rows, size):
    # Palette icons know no partial transparency: edge pixels become opaque.
    palette = []
    indices = []
    for row in reversed(rows):
        line = bytearray()
        for r, g, b, a in row:
            colour = (r, g, b) if a >= 128 else (0, 0, 0)
            if colour not in palette:
                palette.append(colour)
            line.append(palette.index(colour))
        line += bytes((-len(line)) % 4)
        indices.append(bytes(line))
    assert len(palette) <= 256
    data = bitmap_header(size, 8, 256)
    for r, g, b in palette + [(0, 0, 0)] * (256 - len(palette)):
        data += bytes((b, g, r, 0))
    return data + b"".join(indices) + and_mask(rows, size)


def png(rows, size):
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + \
            struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def write_ico(name, images):
    """images: list of (size, bits, data)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    body = b""
    for size, bits, data in images:
        colours = 0 if bits >= 8 else 1 << bits
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits,
                               len(data), offset + len(body))
        body += data
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + entries + body)


def icon_set(pixel, small=None):
    images = []
    if small:
        images.append((16, 32, bmp32(small, 16)))
    for size in (24, 32, 48) if small else (16, 24, 32, 48):
        images.append((size, 32, bmp32(render(pixel, size), size)))
    images.append((256, 32, png(render(pixel, 256), 256)))
    return images


def main():
    tray = pixel_map(SMALL_APP)
    write_ico("Vorlane.ico", icon_set(app_pixel, tray))
    write_ico("PluginList.ico", icon_set(document_pixel))
    write_ico("TrayIcon1.ico", [(16, 8, bmp8(tray, 16))])
    write_ico("TrayIcon2.ico", [(16, 32, bmp32(tray, 16))])


if __name__ == "__main__":
    main()
