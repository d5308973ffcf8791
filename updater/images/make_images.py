#!/usr/bin/env python3
"""Draws the updater's three compiled-in pictures.

Run once from this folder; the results are committed under Resources/ so that the build needs
nothing but the files. Standard library only, and fully deterministic: the same script always
writes the same bytes.

  Resources/logo.bmp           795 x 80, 24-bit BMP: the banner (only its left 329 pixels show)
  Resources/bg_horizontal.bmp  795 x 17, 24-bit BMP: the band under the banner
  Resources/USBHD.png          16 x 16, 8-bit RGBA PNG: the icon of each disk in the list
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "Resources")

# A 5 x 7 pixel font, enough for the banner's words.
FONT = {
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    " ": ["00000"] * 7,
}


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def canvas(width, height, colour):
    return [[colour for _ in range(width)] for _ in range(height)]


def draw_text(pixels, text, x, y, scale, colour):
    for ch in text:
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            px, py = x + gx * scale + dx, y + gy * scale + dy
                            if 0 <= py < len(pixels) and 0 <= px < len(pixels[0]):
                                pixels[py][px] = colour
        x += 6 * scale
    return x


def write_bmp(path, pixels):
    """24-bit bottom-up Windows bitmap with rows padded to 4 bytes."""
    height, width = len(pixels), len(pixels[0])
    row_size = (width * 3 + 3) & ~3
    image_size = row_size * height
    header = struct.pack("<2sIHHI", b"BM", 54 + image_size, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, image_size, 2835, 2835, 0, 0)
    body = bytearray()
    for row in reversed(pixels):
        for r, g, b in row:
            body += bytes((b, g, r))
        body += b"\0" * (row_size - width * 3)
    with open(path, "wb") as f:
        f.write(header + info + body)


def write_png(path, pixels):
    """8-bit RGBA PNG, no filtering."""
    height, width = len(pixels), len(pixels[0])

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for rgba in row:
            raw += bytes(rgba)
    data = (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def banner():
    width, height = 795, 80
    top, bottom = (22, 74, 140), (8, 36, 82)
    pixels = [[lerp(top, bottom, y / (height - 1)) for _ in range(width)] for y in range(height)]
    # A disk drawn as a rounded slab with a status light, left of the name.
    for y in range(22, 58):
        for x in range(16, 60):
            corner = (x in (16, 59)) and (y in (22, 57))
            if not corner:
                pixels[y][x] = (214, 222, 232) if y < 54 else (150, 160, 175)
    for y in range(48, 51):
        for x in range(50, 55):
            pixels[y][x] = (60, 210, 90)
    end = draw_text(pixels, "PELLIX", 74, 18, 4, (255, 255, 255))
    draw_text(pixels, "FIRMWARE UPDATER", 76, 54, 2, (170, 200, 240))
    assert end < 329, "the banner's words must fit in the window's width"
    return pixels


def band():
    width, height = 795, 17
    light, dark = (236, 240, 246), (196, 206, 220)
    pixels = [[lerp(light, dark, y / (height - 1)) for _ in range(width)] for y in range(height)]
    for x in range(width):
        pixels[0][x] = (255, 255, 255)
        pixels[height - 1][x] = (150, 166, 190)
    return pixels


def drive_icon():
    clear = (0, 0, 0, 0)
    pixels = canvas(16, 16, clear)
    for y in range(3, 13):
        for x in range(1, 15):
            edge = x in (1, 14) or y in (3, 12)
            pixels[y][x] = (70, 80, 95, 255) if edge else (200, 208, 220, 255)
    for x in range(2, 14):
        pixels[10][x] = (150, 160, 175, 255)
        pixels[11][x] = (150, 160, 175, 255)
    pixels[10][12] = pixels[11][12] = (40, 200, 80, 255)
    # the USB plug on the right
    for y in range(6, 10):
        pixels[y][15] = (90, 100, 115, 255)
    return pixels


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_bmp(os.path.join(OUT, "logo.bmp"), banner())
    write_bmp(os.path.join(OUT, "bg_horizontal.bmp"), band())
    write_png(os.path.join(OUT, "USBHD.png"), drive_icon())
