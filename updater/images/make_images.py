#!/usr/bin/env python3
"""Draws the updater's three compiled-in pictures.

Run once from this folder; the results are committed under Resources/ so that the build needs
nothing but the files. Standard library only, and fully deterministic: the same script always
writes the same bytes.

  Resources/logo.bmp           795 x 80, 24-bit BMP: the banner (only its left 329 pixels show)
  Resources/bg_horizontal.bmp  795 x 17, 24-bit BMP: the band under the banner
  Resources/USBHD.png          16 x 16, 8-bit RGBA PNG: the icon of each disk in the list

and each again at twice the size, drawn at that resolution rather than enlarged, as
logo@2x.bmp, bg_horizontal@2x.bmp and USBHD@2x.png, which Qt shows on a screen with a scale
factor of 2 so that the pictures stay sharp.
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


def fill(pixels, x0, y0, x1, y1, colour, s):
    """Fills the cells [x0, x1) x [y0, y1) of the 1x grid, each s x s pixels."""
    for y in range(y0 * s, y1 * s):
        for x in range(x0 * s, x1 * s):
            pixels[y][x] = colour


def banner(s=1):
    width, height = 795 * s, 80 * s
    top, bottom = (22, 74, 140), (8, 36, 82)
    pixels = [[lerp(top, bottom, y / (height - 1)) for _ in range(width)] for y in range(height)]
    # A disk drawn as a rounded slab with a status light, left of the name; at twice the size
    # its corners are cut by one pixel only, so they round more finely.
    for y in range(22 * s, 58 * s):
        for x in range(16 * s, 60 * s):
            corner = (x in (16 * s, 60 * s - 1)) and (y in (22 * s, 58 * s - 1))
            if not corner:
                pixels[y][x] = (214, 222, 232) if y < 54 * s else (150, 160, 175)
    fill(pixels, 50, 48, 55, 51, (60, 210, 90), s)
    end = draw_text(pixels, "PELLIX", 74 * s, 18 * s, 4 * s, (255, 255, 255))
    # The subtitle under the name ("FIRMWARE UPDATER") is not drawn here: the window draws it as
    # text over the banner, in the user's language.
    assert end < 329 * s, "the banner's words must fit in the window's width"
    return pixels


def band(s=1):
    width, height = 795 * s, 17 * s
    light, dark = (236, 240, 246), (196, 206, 220)
    pixels = [[lerp(light, dark, y / (height - 1)) for _ in range(width)] for y in range(height)]
    for x in range(width):
        pixels[0][x] = (255, 255, 255)
        pixels[height - 1][x] = (150, 166, 190)
    return pixels


def drive_icon(s=1):
    clear = (0, 0, 0, 0)
    pixels = canvas(16 * s, 16 * s, clear)
    # The outline stays one pixel wide at any size.
    for y in range(3 * s, 13 * s):
        for x in range(1 * s, 15 * s):
            edge = x in (1 * s, 15 * s - 1) or y in (3 * s, 13 * s - 1)
            pixels[y][x] = (70, 80, 95, 255) if edge else (200, 208, 220, 255)
    for x in range(2 * s, 14 * s):
        for y in range(10 * s, 12 * s):
            pixels[y][x] = (150, 160, 175, 255)
    fill(pixels, 12, 10, 13, 12, (40, 200, 80, 255), s)
    # the USB plug on the right
    fill(pixels, 15, 6, 16, 10, (90, 100, 115, 255), s)
    return pixels


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_bmp(os.path.join(OUT, "logo.bmp"), banner())
    write_bmp(os.path.join(OUT, "bg_horizontal.bmp"), band())
    write_png(os.path.join(OUT, "USBHD.png"), drive_icon())
    write_bmp(os.path.join(OUT, "logo@2x.bmp"), banner(2))
    write_bmp(os.path.join(OUT, "bg_horizontal@2x.bmp"), band(2))
    write_png(os.path.join(OUT, "USBHD@2x.png"), drive_icon(2))
