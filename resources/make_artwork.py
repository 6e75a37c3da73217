#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws Quorvel's title picture and icon.

Writes title.bmp (500 x 200, 24 bits per pixel), icon.bmp (32 x 32, 16 colours) and
quorvel.png (the icon again, for the desktop entry and the window) next to this script.
Standard library only: the files are assembled byte by byte, so the output is the same on
every machine and the generated files can be kept in the repository. Each file is read back
after writing and the script stops with an error if a header or the pixels are not what was
meant.

    python3 resources/make_artwork.py
"""

import math
import struct
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent

# --- a 5 x 7 bitmap font ---------------------------------------------------------------------
# Only the characters the artwork needs: hex literals and the program's name.

GLYPH_WIDTH = 5
GLYPH_HEIGHT = 7

FONT = {
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "b": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."],
    "c": [".....", ".....", ".###.", "#....", "#....", "#...#", ".###."],
    "d": ["....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "f": ["..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."],
    "x": [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    ",": [".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
}


def GlyphCells(text):
    """Yields (column, row) of every lit cell of `text` in glyph cells, one blank column
    between characters."""
    for index, char in enumerate(text):
        rows = FONT[char]
        for row, bits in enumerate(rows):
            for column, bit in enumerate(bits):
                if bit == "#":
                    yield index * (GLYPH_WIDTH + 1) + column, row


def TextWidth(text, cell):
    """Width in pixels of `text` drawn with square cells of `cell` pixels."""
    return (len(text) * (GLYPH_WIDTH + 1) - 1) * cell


# --- a canvas of colour values -----------------------------------------------------------------

class Canvas:
    """A width x height grid of colour values, row 0 at the top. The values are RGB triples
    for the title and palette indices for the icon."""

    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def Set(self, x, y, value):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = value

    def FillRect(self, left, top, width, height, value):
        for y in range(top, top + height):
            for x in range(left, left + width):
                self.Set(x, y, value)

    def DrawText(self, text, left, top, cell, colour, gap=0):
        """Draws `text` with every glyph cell as a cell x cell block; `gap` pixels of each
        block's right and bottom edge are left out so the cells read as separate texels.
        `colour` is a value or a function of the block's (x, y)."""
        for column, row in GlyphCells(text):
            x = left + column * cell
            y = top + row * cell
            value = colour(x, y) if callable(colour) else colour
            self.FillRect(x, y, cell - gap, cell - gap, value)


# --- the example texture -----------------------------------------------------------------------

def Hash01(ix, iy, seed):
    """A repeatable pseudo-random number in [0, 1) for a lattice point."""
    h = (ix * 374761393 + iy * 668265263 + seed * 144665) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFFFFFF) / float(1 << 24)


def ValueNoise(x, y, seed):
    """Smoothly interpolated lattice noise in [0, 1)."""
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx = fx * fx * (3 - 2 * fx)
    sy = fy * fy * (3 - 2 * fy)
    top = Hash01(ix, iy, seed) * (1 - sx) + Hash01(ix + 1, iy, seed) * sx
    bottom = Hash01(ix, iy + 1, seed) * (1 - sx) + Hash01(ix + 1, iy + 1, seed) * sx
    return top * (1 - sy) + bottom * sy


WOOD_LIGHT = (0xD2, 0x9A, 0x5C)
WOOD_DARK = (0x6A, 0x3E, 0x1A)
WOOD_SHADOW = (0x30, 0x1C, 0x0C)


def Mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


GRAIN_COS = math.cos(math.radians(28))
GRAIN_SIN = math.sin(math.radians(28))


def WoodTexel(x, y):
    """Colour of texel (x, y) of a plank cut along the grain: stretched growth rings bent by
    noise, with a little fibre noise along the grain."""
    # Tilt the grain so that a row of texels crosses several rings.
    u = x * GRAIN_COS + y * GRAIN_SIN
    v = y * GRAIN_COS - x * GRAIN_SIN
    bend = 3.0 * ValueNoise(x / 10.0, y / 10.0, 7) + 1.0 * ValueNoise(x / 3.0, y / 3.0, 11)
    ringAt = math.hypot((u - 11.0) * 0.22, (v - 40.0)) + bend
    ring = 0.5 + 0.5 * math.cos(ringAt * 2.0 * math.pi / 5.0)
    ring = ring ** 1.8
    fibre = ValueNoise(x / 6.0, y * 1.3, 23) - 0.5
    t = max(0.0, min(1.0, 0.15 + 0.75 * ring + 0.25 * fibre))
    return Mix(WOOD_LIGHT, WOOD_DARK, t)


TEXELS = 32          # the example texture is TEXELS x TEXELS texels
TEXEL_SIZE = 5       # drawn at 5 x 5 screen pixels per texel


def WoodTexture():
    return [[WoodTexel(x, y) for x in range(TEXELS)] for y in range(TEXELS)]


# --- the title picture -------------------------------------------------------------------------

TITLE_WIDTH = 500
TITLE_HEIGHT = 200
BLACK = (0, 0, 0)
LIME = (0x00, 0xFF, 0x00)
DIM_GREEN = (0x00, 0x5A, 0x00)


def DrawTitle():
    canvas = Canvas(TITLE_WIDTH, TITLE_HEIGHT, BLACK)
    texture = WoodTexture()

    # The texture on the right, one texel per 5 x 5 block, in a dim green frame.
    texLeft = TITLE_WIDTH - 20 - TEXELS * TEXEL_SIZE
    texTop = (TITLE_HEIGHT - TEXELS * TEXEL_SIZE) // 2
    side = TEXELS * TEXEL_SIZE
    canvas.FillRect(texLeft - 2, texTop - 2, side + 4, side + 4, DIM_GREEN)
    canvas.FillRect(texLeft - 1, texTop - 1, side + 2, side + 2, BLACK)
    for ty in range(TEXELS):
        for tx in range(TEXELS):
            canvas.FillRect(texLeft + tx * TEXEL_SIZE, texTop + ty * TEXEL_SIZE,
                            TEXEL_SIZE, TEXEL_SIZE, texture[ty][tx])

    # The name, each glyph cell a texel of the same wood.
    nameCell = 7
    nameLeft = 16
    nameTop = texTop

    def NameColour(x, y):
        return texture[(y // nameCell) % TEXELS][(x // nameCell + 5) % TEXELS]

    canvas.DrawText("Quorvel", nameLeft + 2, nameTop + 2, nameCell, WOOD_SHADOW, gap=1)
    canvas.DrawText("Quorvel", nameLeft, nameTop, nameCell, NameColour, gap=1)

    # A run of the texture's top row as the literals that make it, each line followed by a
    # swatch of its colour; the run is marked on the texture. The run with the widest range
    # of shades is shown, so that the swatches tell apart.
    lines = 5
    top = texture[0]

    def Spread(start):
        shades = [sum(top[x]) for x in range(start, start + lines)]
        return max(shades) - min(shades)

    runStart = max(range(TEXELS - lines + 1), key=Spread)
    textCell = 2
    lineHeight = GLYPH_HEIGHT * textCell + 6
    textTop = texTop + side - (lines - 1) * lineHeight - GLYPH_HEIGHT * textCell
    swatch = GLYPH_HEIGHT * textCell
    for k in range(lines):
        r, g, b = top[runStart + k]
        text = "0x%02x, 0x%02x, 0x%02x," % (r, g, b)
        y = textTop + k * lineHeight
        canvas.DrawText(text, nameLeft, y, textCell, LIME)
        swatchLeft = nameLeft + TextWidth(text, textCell) + 12
        canvas.FillRect(swatchLeft - 1, y - 1, swatch + 2, swatch + 2, DIM_GREEN)
        canvas.FillRect(swatchLeft, y, swatch, swatch, top[runStart + k])

    markLeft = texLeft + runStart * TEXEL_SIZE - 1
    markTop = texTop - 1
    markWidth = lines * TEXEL_SIZE + 2
    markHeight = TEXEL_SIZE + 2
    for x in range(markLeft, markLeft + markWidth):
        canvas.Set(x, markTop, LIME)
        canvas.Set(x, markTop + markHeight - 1, LIME)
    for y in range(markTop, markTop + markHeight):
        canvas.Set(markLeft, y, LIME)
        canvas.Set(markLeft + markWidth - 1, y, LIME)
    return canvas


# --- the icon ----------------------------------------------------------------------------------

ICON_SIZE = 32

# Sixteen colours, as the 4-bit bitmap holds them.
ICON_PALETTE = [
    (0x00, 0x00, 0x00),  # 0 black
    (0x00, 0xFF, 0x00),  # 1 lime
    (0x00, 0x5A, 0x00),  # 2 dim green
    (0x00, 0xA0, 0x00),  # 3 green
    (0x6A, 0x3E, 0x1A),  # 4 wood, darkest
    (0x80, 0x4F, 0x25),  # 5
    (0x96, 0x61, 0x31),  # 6
    (0xAB, 0x73, 0x3D),  # 7
    (0xBF, 0x86, 0x4A),  # 8
    (0xD2, 0x9A, 0x5C),  # 9 wood, lightest
    (0xFF, 0xFF, 0xFF),  # 10 white
    (0x80, 0x80, 0x80),  # 11 grey
    (0x40, 0x40, 0x40),  # 12 dark grey
    (0xC0, 0xC0, 0xC0),  # 13 light grey
    (0x30, 0x1C, 0x0C),  # 14 wood shadow
    (0x10, 0x30, 0x10),  # 15 green-black
]
WOOD_INDICES = [4, 5, 6, 7, 8, 9]


def NearestWood(colour):
    def Distance(index):
        return sum((colour[i] - ICON_PALETTE[index][i]) ** 2 for i in range(3))
    return min(WOOD_INDICES, key=Distance)


def DrawIcon():
    canvas = Canvas(ICON_SIZE, ICON_SIZE, 0)
    texture = WoodTexture()

    # A 6 x 6 grid of 4 x 4 texels with black seams, filling the lower right.
    grid = 6
    texel = 4
    left = ICON_SIZE - grid * (texel + 1) - 1
    top = ICON_SIZE - grid * (texel + 1) - 1
    for ty in range(grid):
        for tx in range(grid):
            colour = NearestWood(texture[ty * 3 + 2][tx * 4 + 3])
            canvas.FillRect(left + 1 + tx * (texel + 1), top + 1 + ty * (texel + 1),
                            texel, texel, colour)

    # "0x" on a black plate over the top left corner.
    plateWidth = TextWidth("0x", 2) + 4
    plateHeight = GLYPH_HEIGHT * 2 + 4
    canvas.FillRect(0, 0, plateWidth + 1, plateHeight + 1, 0)
    canvas.DrawText("0x", 2, 2, 2, 1)
    for x in range(plateWidth + 1):
        canvas.Set(x, plateHeight, 2)
    for y in range(plateHeight + 1):
        canvas.Set(plateWidth, y, 2)
    return canvas


# --- file layouts ------------------------------------------------------------------------------

BMP_FILE_HEADER = 14
BMP_INFO_HEADER = 40
PIXELS_PER_METRE = 2835  # 72 dpi


def BmpHeaders(width, height, bitsPerPixel, paletteEntries, imageSize):
    offset = BMP_FILE_HEADER + BMP_INFO_HEADER + 4 * paletteEntries
    fileHeader = struct.pack(
        "<2sIHHI",
        b"BM",                   # signature
        offset + imageSize,      # file size
        0, 0,                    # reserved
        offset)                  # offset of the pixel rows
    infoHeader = struct.pack(
        "<IiiHHIIiiII",
        BMP_INFO_HEADER,         # size of this header (BITMAPINFOHEADER)
        width,
        height,                  # positive: rows stored bottom-up
        1,                       # planes
        bitsPerPixel,
        0,                       # BI_RGB, no compression
        imageSize,
        PIXELS_PER_METRE,        # horizontal resolution
        PIXELS_PER_METRE,        # vertical resolution
        paletteEntries,          # colours used
        0)                       # important colours: all
    return fileHeader + infoHeader


def RowStride(width, bitsPerPixel):
    """Bytes per BMP row: rows are padded to a multiple of four bytes."""
    return (width * bitsPerPixel + 31) // 32 * 4


def Bmp24(canvas):
    stride = RowStride(canvas.width, 24)
    rows = bytearray()
    for y in reversed(range(canvas.height)):
        row = bytearray()
        for r, g, b in canvas.pixels[y]:
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows += row
    return BmpHeaders(canvas.width, canvas.height, 24, 0, len(rows)) + bytes(rows)


def PackNibbles(indices):
    """Two palette indices per byte, the left pixel in the high nibble."""
    packed = bytearray()
    for i in range(0, len(indices), 2):
        high = indices[i]
        low = indices[i + 1] if i + 1 < len(indices) else 0
        packed.append(high << 4 | low)
    return bytes(packed)


def Bmp4(canvas, palette):
    stride = RowStride(canvas.width, 4)
    rows = bytearray()
    for y in reversed(range(canvas.height)):
        row = PackNibbles(canvas.pixels[y])
        rows += row + bytes(stride - len(row))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return BmpHeaders(canvas.width, canvas.height, 4, len(palette), len(rows)) + table + bytes(rows)


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def PngChunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def Png4(canvas, palette):
    header = struct.pack(
        ">IIBBBBB",
        canvas.width,
        canvas.height,
        4,    # bit depth
        3,    # colour type: palette
        0,    # compression: deflate
        0,    # filter method 0
        0)    # no interlace
    raw = b"".join(b"\x00" + PackNibbles(row) for row in canvas.pixels)  # filter type None
    plte = b"".join(bytes(c) for c in palette)
    return (PNG_SIGNATURE + PngChunk(b"IHDR", header) + PngChunk(b"PLTE", plte)
            + PngChunk(b"IDAT", zlib.compress(raw, 9)) + PngChunk(b"IEND", b""))


def Png24(width, height, rows):
    """An 8-bit RGB PNG of rows of (r, g, b) tuples."""
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    raw = b"".join(b"\x00" + b"".join(bytes(pixel) for pixel in row) for row in rows)
    return (PNG_SIGNATURE + PngChunk(b"IHDR", header)
            + PngChunk(b"IDAT", zlib.compress(raw, 9)) + PngChunk(b"IEND", b""))


# --- the icon theme's sizes --------------------------------------------------------------------

# The application id the desktop entry, the metainfo and the icon are named by.
APP_ID = "io.github.quorvel.Quorvel"

# The sizes the desktop's icon theme (hicolor) looks for, besides the scalable one.
THEME_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def IconColours(canvas):
    return [[ICON_PALETTE[index] for index in row] for row in canvas.pixels]


def ScaleIcon(colours, size):
    """The 32 x 32 icon at size x size: whole multiples repeat each pixel, so the pixel art
    stays sharp; other sizes average the area each new pixel covers."""
    if size % ICON_SIZE == 0:
        factor = size // ICON_SIZE
        return [[colours[y // factor][x // factor] for x in range(size)] for y in range(size)]
    rows = []
    step = ICON_SIZE / size
    for y in range(size):
        row = []
        for x in range(size):
            totals = [0.0, 0.0, 0.0]
            area = 0.0
            top, bottom = y * step, (y + 1) * step
            left, right = x * step, (x + 1) * step
            for sy in range(int(top), min(ICON_SIZE, int(bottom + 0.999999))):
                cover_y = min(bottom, sy + 1) - max(top, sy)
                for sx in range(int(left), min(ICON_SIZE, int(right + 0.999999))):
                    weight = cover_y * (min(right, sx + 1) - max(left, sx))
                    if weight <= 0:
                        continue
                    area += weight
                    for i in range(3):
                        totals[i] += weight * colours[sy][sx][i]
            row.append(tuple(int(round(t / area)) for t in totals))
        rows.append(row)
    return rows


def IconSvg(colours):
    """The icon as squares, one per run of equal pixels in a row: it scales to any size."""
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
             'shape-rendering="crispEdges">' % (ICON_SIZE, ICON_SIZE, ICON_SIZE, ICON_SIZE)]
    for y, row in enumerate(colours):
        x = 0
        while x < ICON_SIZE:
            end = x
            while end < ICON_SIZE and row[end] == row[x]:
                end += 1
            parts.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>'
                         % ((x, y, end - x) + tuple(row[x])))
            x = end
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def WriteThemeIcons(canvas):
    """icons/hicolor/NxN/apps/APP_ID.png for every theme size, and scalable/apps/APP_ID.svg."""
    colours = IconColours(canvas)
    written = []
    for size in THEME_SIZES:
        path = HERE / "icons" / "hicolor" / ("%dx%d" % (size, size)) / "apps" / (APP_ID + ".png")
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(Png24(size, size, ScaleIcon(colours, size)))
        written.append(path)
    svg = HERE / "icons" / "hicolor" / "scalable" / "apps" / (APP_ID + ".svg")
    svg.parent.mkdir(parents=True, exist_ok=True)
    svg.write_text(IconSvg(colours))
    written.append(svg)
    return written


# --- reading back ------------------------------------------------------------------------------

class ArtworkError(Exception):
    pass


def Expect(condition, what):
    if not condition:
        raise ArtworkError(what)


def Nibble(packed, x):
    """Palette index of pixel x in a row packed as PackNibbles packs it."""
    return (packed[x // 2] >> (4 if x % 2 == 0 else 0)) & 0xF


def ReadBmp(data, name):
    """Checks a BMP's headers and returns (width, height, bitsPerPixel, rows top-down of RGB
    triples)."""
    Expect(len(data) >= BMP_FILE_HEADER + BMP_INFO_HEADER, name + ": shorter than its headers")
    signature, fileSize, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    (infoSize, width, height, planes, bits, compression, imageSize,
     _, _, used, _) = struct.unpack_from("<IiiHHIIiiII", data, BMP_FILE_HEADER)
    Expect(signature == b"BM", name + ": signature is not BM")
    Expect(fileSize == len(data),
           name + ": file size field %d, file has %d" % (fileSize, len(data)))
    Expect(infoSize == BMP_INFO_HEADER, name + ": info header size %d" % infoSize)
    Expect(planes == 1, name + ": planes %d" % planes)
    Expect(compression == 0, name + ": compressed")
    stride = RowStride(width, bits)
    Expect(imageSize == stride * height, name + ": image size field %d" % imageSize)
    paletteEntries = used if used else (1 << bits if bits <= 8 else 0)
    Expect(offset == BMP_FILE_HEADER + BMP_INFO_HEADER + 4 * paletteEntries,
           name + ": pixel offset %d" % offset)
    Expect(offset + imageSize == len(data), name + ": pixel rows do not end the file")
    palette = []
    for i in range(paletteEntries):
        b, g, r, _ = data[BMP_FILE_HEADER + BMP_INFO_HEADER + 4 * i:][:4]
        palette.append((r, g, b))
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        row = data[start:start + stride]
        if bits == 24:
            rows.append([(row[3 * x + 2], row[3 * x + 1], row[3 * x]) for x in range(width)])
        elif bits == 4:
            rows.append([palette[Nibble(row, x)] for x in range(width)])
        else:
            raise ArtworkError(name + ": unexpected depth %d" % bits)
    return width, height, bits, paletteEntries, rows


def ReadPng(data, name):
    """Checks a palette PNG's chunks and returns (width, height, bitDepth, rows of RGB
    triples)."""
    Expect(data[:8] == PNG_SIGNATURE, name + ": not a PNG signature")
    at = 8
    chunks = []
    while at < len(data):
        length, = struct.unpack_from(">I", data, at)
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        Expect(zlib.crc32(kind + body) & 0xFFFFFFFF == crc, name + ": bad CRC in " + kind.decode())
        chunks.append((kind, body))
        at += 12 + length
    Expect([k for k, _ in chunks] == [b"IHDR", b"PLTE", b"IDAT", b"IEND"],
           name + ": unexpected chunks")
    width, height, depth, colourType, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    Expect(colourType == 3 and interlace == 0, name + ": not a plain palette image")
    plte = chunks[1][1]
    palette = [tuple(plte[i:i + 3]) for i in range(0, len(plte), 3)]
    raw = zlib.decompress(chunks[2][1])
    stride = (width * depth + 7) // 8
    Expect(len(raw) == height * (1 + stride), name + ": pixel data is %d bytes" % len(raw))
    rows = []
    for y in range(height):
        line = raw[y * (1 + stride):(y + 1) * (1 + stride)]
        Expect(line[0] == 0, name + ": row filter is not None")
        rows.append([palette[Nibble(line[1:], x)] for x in range(width)])
    return width, height, depth, len(palette), rows


def CheckTitle(path):
    width, height, bits, _, rows = ReadBmp(path.read_bytes(), path.name)
    Expect((width, height, bits) == (TITLE_WIDTH, TITLE_HEIGHT, 24),
           path.name + ": %d x %d x %d" % (width, height, bits))
    Expect(any(LIME in row for row in rows), path.name + ": no green literals")


def CheckIcon(bmpPath, pngPath):
    width, height, bits, entries, bmpRows = ReadBmp(bmpPath.read_bytes(), bmpPath.name)
    Expect((width, height, bits, entries) == (ICON_SIZE, ICON_SIZE, 4, 16),
           bmpPath.name + ": %d x %d x %d with %d colours" % (width, height, bits, entries))
    width, height, depth, entries, pngRows = ReadPng(pngPath.read_bytes(), pngPath.name)
    Expect((width, height, depth, entries) == (ICON_SIZE, ICON_SIZE, 4, 16),
           pngPath.name + ": %d x %d x %d with %d colours" % (width, height, depth, entries))
    Expect(bmpRows == pngRows, pngPath.name + ": pixels differ from " + bmpPath.name)


def main():
    title = HERE / "title.bmp"
    icon = HERE / "icon.bmp"
    png = HERE / "quorvel.png"
    iconCanvas = DrawIcon()
    title.write_bytes(Bmp24(DrawTitle()))
    icon.write_bytes(Bmp4(iconCanvas, ICON_PALETTE))
    png.write_bytes(Png4(iconCanvas, ICON_PALETTE))
    try:
        CheckTitle(title)
        CheckIcon(icon, png)
    except ArtworkError as error:
        print("make_artwork.py: " + str(error), file=sys.stderr)
        return 1
    themeIcons = WriteThemeIcons(iconCanvas)
    for path in [title, icon, png] + themeIcons:
        print("%s: %d bytes" % (path.relative_to(HERE), path.stat().st_size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
