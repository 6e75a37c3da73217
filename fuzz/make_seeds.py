#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed inputs of every fuzz target into fuzz/corpus/<target>/seed-*.

The seeds are small, real-looking inputs: C arrays as texture exporters write them, RTF files as
word processors save them, sizes as users type them. Run it again after changing a seed; files it
did not write (regression inputs, merged campaign finds) are left alone.

Input layouts (all little-endian) are those described at the top of each fuzz target.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
INT_MIN, INT_MAX = -2**31, 2**31 - 1
MAX_VALUES = 4194304


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


C_SOURCES = {
    "xxd-array": b"unsigned char wood_tex[] = {\n"
                 b"  0x8b, 0x5a, 0x2b, 0x8b, 0x5a, 0x2b, 0x7a, 0x4e, 0x25, 0x7a, 0x4e, 0x25,\n"
                 b"  0x9c, 0x66, 0x33, 0x9c, 0x66, 0x33\n"
                 b"};\nunsigned int wood_tex_len = 18;\n",
    "commented-array": b"/* 2x2 test texture, RGB888, exported 2024-03-01 */\n"
                       b"#include <stdint.h>\n\n"
                       b"// red, green\n"
                       b"const uint8_t tex[2 * 2 * 3] = {\n"
                       b"    0xFF, 0x00, 0x00,  /* red */\n"
                       b"    0x00, 0xFF, 0x00,  /* green, 0x1 */\n"
                       b"    0x00, 0x00, 0xff,\n"
                       b"    0XfF, 0xFf, 0x0,\n"
                       b"};\n",
    "crlf-words": b"static const unsigned int pal[] = {\r\n  0x00FF00FF, 0x80000000, 0xFFFFFFFF, 0x123456789,\r\n"
                  b"  0x1 /* be */, 0x1 0x2, 10x20, box1, x1\r\n};\r\nint sum(int a, int b) { return a + b; }\r",
    "decimals": b"int data[] = { 255, 128, 0 }; /* no literal here, only separators */\n",
    "cp1252-comment": b"/* caf\xe9 \x80 \x9d */ {0x01, 0x02, 0x03}\n",
    "utf8-bom": b"\xef\xbb\xbf/* caf\xc3\xa9 \xe2\x9c\x93 */ {0x04, 0x05, 0x06}\n",
    # U+2030 has the low byte '0': a digit inside a literal, and a conversion error.
    "conversion-error": "0x5, 0x6, 0xA\u2030, 0x7,\n".encode("utf-8"),
    # U+017D counts as '}', U+0178 as 'x'.
    "low-byte-classes": "0x12\u017d0x34, 0\u01781f, \u2030 0x5,\n".encode("utf-8"),
    "trailing-literal": b"0x11, 0x22",
    "line-break-only": b"\n",
    "rtf-array": b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\n"
                 b"\\f0\\fs20 const unsigned char t[] = \\{\\par 0x10, 0x20, 0x30,\\par 0x40, 0x50, 0x60\\par\\}\\par\n}",
}

# (view width, display width, display height): the extremes, the surface's edge, a few in between.
VIEWS = [(256, 127, 127), (1, 100, 100), (0, 16, 16), (-1, 8, -1), (INT_MIN, 127, 0),
         (INT_MAX, 127, 127), (2048, 127, 127), (2049, 64, 64), (3, -128, 127), (4, 127, 127), (7, 20, 20)]


def scanner_seeds():
    for i, (name, source) in enumerate(sorted(C_SOURCES.items())):
        width, dw, dh = VIEWS[i % len(VIEWS)]
        write("scanner", name, struct.pack("<ibb", width, dw, dh) + source)
    for width, dw, dh in VIEWS:
        write("scanner", "view-%d" % width, struct.pack("<ibb", width, dw, dh) + C_SOURCES["xxd-array"])


def byte_pass_seeds():
    # (seed of the cuts, largest piece): pieces of one byte, of a few, of up to 256.
    cuts = [(1, 1), (7, 5), (12345, 64), (99, 0)]
    for i, (name, source) in enumerate(sorted(C_SOURCES.items())):
        seed, largest = cuts[i % len(cuts)]
        write("byte_pass", name, struct.pack("<IB", seed, largest) + source)
    # A "0" and its "x", a CR and its LF, on either side of a 64-byte block's edge.
    edge = b" " * 63 + b"0x12,\r" + b" " * 56 + b"\n\r\n0x" + b"9" * 70 + b", 0x3}"
    write("byte_pass", "block-edges", struct.pack("<IB", 3, 0) + edge)
    write("byte_pass", "nul-late", struct.pack("<IB", 5, 17) + b"0x01, " * 30 + b"\0 0x02,")
    write("byte_pass", "rtf-split", struct.pack("<IB", 1, 2) + b"{\\rtf1 0x10,}")


RTF_DOCUMENTS = {
    "minimal": b"{\\rtf1 0x10, 0x20}",
    "wordpad": b"{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
               b"{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
               b"\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 const unsigned char tex[] = \\{\\par\r\n"
               b"0x10, 0x20, 0x30,\\par\r\n\\}\\par\r\n}\r\n\x00",
    "word-tables": b"{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
                   b"{\\stylesheet{\\s0 Normal;}}{\\info{\\title tex}{\\author me}}"
                   b"\\trowd\\cellx1000\\cellx2000 0x01\\cell 0x02\\cell\\row\\sect\\page}",
    "unicode": b"{\\rtf1\\ansi\\uc1 caf\\'e9 \\u8364?\\u-3913? {\\uc2\\u8240??x}\\uc0\\u8240 done"
               b"{\\upr{0x1}{\\*\\ud{0x\\u8240 ,}}}\\emdash\\bullet\\~\\_\\-\\lquote\\rdblquote}",
    "binary-and-fields": b"{\\rtf1{\\pict\\wmetafile8 0a0b0c}\\bin4 {}\\x"
                         b"{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link, text}}"
                         b"{\\footnote note}{\\header head}\\tab\\line end}",
    "nested": b"{\\rtf1" + b"{" * 100 + b"0x7," + b"}" * 100 + b"}",
    "escapes": b"{\\rtf1 \\\\ \\{ \\} \\\r\n \\'41\\'4 \\'z \\* x \\par9999999999999999999 \\u99999999999 \\uc-1 a}",
    "truncated": b"{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}\\f0 0x10, 0x20",
    "unbalanced": b"{\\rtf1 0x10}}",
    "trailing-junk": b"{\\rtf1 0x10}x",
    "not-rtf": b"{\\rt 0x10}",
}


def rtf_seeds():
    for name, doc in RTF_DOCUMENTS.items():
        write("rtf_reader", name, doc)


SIZE_TEXTS = ["256", " 64", "64 ", "$40", "0x40", "0X40", "x40", "X40", "-0x40", "+12", "-0", "",
              "   ", "-2147483648", "2147483647", "2147483648", "-2147483649", "$FFFFFFFF", "$100000000",
              "0x0000000000ff", "ff", "123456789", "DEADbeef", "1\xb2", "\xbd", "12a", "$", "0x", "--1", "+-1"]


def int_convert_seeds():
    for i, text in enumerate(SIZE_TEXTS):
        write("int_convert", "%02d" % i, text.encode("latin-1"))


SIDES = [INT_MIN, -1, 0, 1, 2, 64, 256, 2047, 2048, 2049, INT_MAX]


def bitmap_seeds():
    # W, H, brush, flags, capacity, pixels (x, y, colour)
    pixels = struct.pack("<HHI", 0, 0, 0x102030) + struct.pack("<HHI", 2047, 2047, 0xABCDEF) + \
        struct.pack("<HHI", 1, 2046, 0x808080)
    for w in SIDES:
        for h in (INT_MIN, 0, 1, 3, 2048, INT_MAX):
            write("bitmap_file", "%d-x-%d" % (w, h), struct.pack("<iiIBI", w, h, 0x000000, 1, 135000) + pixels)
    # Largest sizes a BMP can describe, and one pixel more.
    for w, h in ((1073741810, 1), (1, 1073741810), (1073741811, 1), (32768, 32767), (65536, 65536)):
        write("bitmap_file", "limit-%d-x-%d" % (w, h), struct.pack("<iiIBI", w, h, 0x808080, 1, 70000))
    write("bitmap_file", "unborn-surface", struct.pack("<iiIBI", 5, 3, 0x808080, 0, 139264))
    write("bitmap_file", "short-sink", struct.pack("<iiIBI", 200, 200, 0xFFFFFF, 1, 53))


def texture_seeds():
    values = b"".join(struct.pack("<i", v) for v in (0x10, 0x20, 0x30, 511, -1, 0x7F, 0x12345678, 0, 255))
    for w in SIDES:
        for h in (INT_MIN, 0, 1, 2, 256, INT_MAX):
            write("texture_file", "%d-x-%d" % (w, h), struct.pack("<iiB", w, h, 0) + values)
    for w, h in ((715827882, 1), (715827883, 1), (46341, 15447), (46341, 15448), (65535, 65535)):
        write("texture_file", "limit-%d-x-%d" % (w, h), struct.pack("<iiB", w, h, 0) + values)
    for mode in (253, 254, 255):
        write("texture_file", "full-store-%d" % mode, struct.pack("<iiB", 2048, 8, mode) + values)
    write("texture_file", "to-file", struct.pack("<iiB", 3, 2, 1) + values)
    write("texture_file", "header-only-to-file", struct.pack("<iiB", 0, 5, 17) + values)


CSOURCE_SOURCES = {
    "lvgl8-if-blocks": b"const LV_ATTRIBUTE_MEM_ALIGN uint8_t dot_map[] = {\n#if LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8\n"
                       b"  /*Pixel format: Red: 3 bit, Green: 3 bit, Blue: 2 bit*/\n  0xe0, 0x1c, \n#endif\n"
                       b"#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0\n  0x00, 0xf8, 0xe0, 0x07, \n#elif X\n  1,\n#else\n"
                       b"  2,\n#endif\n};\nconst lv_img_dsc_t dot = {\n  .header.cf = LV_IMG_CF_TRUE_COLOR,\n  .header.w = 2,\n"
                       b"  .header.h = 1,\n  .data_size = 2 * LV_COLOR_SIZE / 8,\n  .data = dot_map,\n};\n",
    "lvgl9-descriptor": b"static const uint8_t d_map[] = {\n    0x00,0xf8,0xe0,0x07,0x00,0xf8,0xe0,0x07,\n};\n"
                        b"const lv_image_dsc_t d = {\n  .header = {\n    .cf = LV_COLOR_FORMAT_RGB565,\n    .w = 2,\n"
                        b"    .h = 2,\n    .stride = 4,\n  },\n  .data_size = sizeof(d_map),\n  .data = d_map,\n};\n",
    "gimp-struct": b"static const struct {\n  guint width;\n  guint height;\n  guint bytes_per_pixel;\n"
                   b"  guint8 pixel_data[2 * 2 * 3 + 1];\n} gimp_image = {\n  2, 2, 3,\n"
                   b"  \"\\377\\0\\0\\0\\377\\0\" \"\\0\\0\\377\\x41\\102C\",\n};\n",
    "gimp-header": b"static unsigned int width = 2;\nstatic unsigned int height = 2;\n"
                   b"#define HEADER_PIXEL(data,pixel) {\\\npixel[0] = data[0]; \\\n}\n"
                   b"static char *header_data =\n\t\"!0]!!!!!`````)\\\"!\";\n",
    "xpm": b"/* XPM */\nstatic const char * const dot[] = {\n\"2 2 2 1\",\n\"r c #FF0000\",\n\"g c green\",\n\"rg\",\n\"gr\"};\n",
    "xbm-defines": b"#define dot_width 10\n#define dot_height 2\nstatic char dot_bits[] = {\n 0x01, 0x02, 0X03, 0x04, };\n",
    "literals": b"#define W (2 * 3)\nconst int w = W, h = 'a';\nunsigned long x[W][2] = { {0b101, 0777}, {-1, 10UL}, "
                b"{'\\n', (uint8_t)0x1FF}, {1'000, 0x1234567890ABCDEF12}, {u8'x', 1.5f}, {W * 2, LV(1,2)} };\n"
                b"char s[] = R\"(raw)\" u8\"\\u00e9\" \"\\x89PNG\";\n",
    "struct-positional": b"static const GdkPixdata dot = {\n  0x47646b50, 24 + 12, 0x1010001, 6, 2, 2,\n"
                         b"  (guint8*) \"\\377\\0\\0\\0\\377\\0\\0\\0\\377\\1\\2\\3\",\n};\n"
                         b"const tImage img = { image_data, 4, 4, 16 };\n",
    "unterminated": b"#if A\nconst uint8_t a[] = { 1, 2, /* never closed\n#endif\n\"open string\n",
    "splices-and-cr": b"#define A_W\\\r\n IDTH 2\r#define A_HEIGHT 1\r/\\\n/ spliced \\\nstill comment 0x99,\r\n"
                      b"const uint8_t a[] = {0x1\\\n2, 0x3\\\r4,\r#ifdef X\r5,\r#endif\r#if Y > 2\n6,\n#else\n7,\n#endif\n};\n",
}


def csource_seeds():
    for name, source in sorted(C_SOURCES.items()):
        write("csource_reader", "scanner-" + name, source)
    for name, source in sorted(CSOURCE_SOURCES.items()):
        write("csource_reader", name, source)


# Pixel formats in the order of the table (pixels/PixelFormat.cpp): the seed for format i
# selects it with the byte i.
PIXEL_FORMATS = ["rgb888", "bgr888", "rgba8888", "bgra8888", "argb8888", "abgr8888", "xrgb8888", "bgrx8888",
                 "rgb565", "bgr565", "rgb565be", "bgr565be", "argb8565", "argb1555", "rgba5551", "argb4444",
                 "rgba4444", "rgb332", "gray8", "gray-alpha", "alpha8", "alpha4", "alpha2", "alpha1", "mono",
                 "mono-lsb", "mono-vertical", "indexed1", "indexed2", "indexed4", "indexed8"]
PALETTE = [0xFF000000, 0xFFFFFFFF, 0xFF0000FF, 0x8000FF00]


def pixel_decode_seeds():
    def layout(index, flags, w, h, stride, offset, colours, data):
        return (struct.pack("<BBHHhHB", index, flags, w, h, stride, offset, len(colours)) +
                b"".join(struct.pack("<I", c) for c in colours) + data)

    body = bytes((i * 37 + 11) & 0xFF for i in range(600))
    for i, name in enumerate(PIXEL_FORMATS):
        indexed = name.startswith("indexed")
        # packed rows in bytes; the same in words; a padded stride after an offset
        write("pixel_decode", name + "-bytes", layout(i, 8 if indexed else 0, 7, 5, 0, 0, PALETTE if indexed else [], body))
        write("pixel_decode", name + "-words", layout(i, (8 if indexed else 0) | 1 | 16, 9, 3, 0, 0,
                                                      PALETTE if indexed else [], body))
        write("pixel_decode", name + "-stride", layout(i, (4 if indexed else 0) | 2, 5, 4, 40, 3, [], body + body))
    write("pixel_decode", "too-short", layout(0, 0, 100, 100, 0, 0, [], body))
    write("pixel_decode", "stride-too-small", layout(0, 0, 10, 2, 29, 0, [], body))
    write("pixel_decode", "index-past-palette", layout(PIXEL_FORMATS.index("indexed8"), 8, 8, 8, 0, 0, PALETTE, body))
    write("pixel_decode", "mono-vertical-odd-height", layout(PIXEL_FORMATS.index("mono-vertical"), 0, 13, 11, 0, 0, [], body))


def png(width, height, rgba_rows):
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp24(width, height, pixels):
    row = (3 * width + 3) // 4 * 4
    out = b"BM" + struct.pack("<IIIIiiHHIIiiII", 54 + row * height, 0, 54, 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0)
    for y in range(height - 1, -1, -1):
        line = b"".join(bytes((b, g, r)) for r, g, b in pixels[y * width:(y + 1) * width])
        out += line + b"\0" * (row - len(line))
    return out


def gif(width, height, indices):
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + bytes((0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255))
    out += bytes((0x21, 0xF9, 4, 1, 0, 0, 0, 0, 0x2C)) + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02"
    acc, bits, data = 0, 0, bytearray()
    codes = []
    for i, v in enumerate(indices):
        if i % 2 == 0:
            codes.append(4)
        codes.append(v)
    for c in codes + [5]:
        acc |= c << bits
        bits += 3
        while bits >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        data.append(acc)
    return out + bytes((len(data),)) + bytes(data) + b"\0;"


def pixel_container_seeds():
    import subprocess
    rows = [bytes((255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0)), bytes((9, 8, 7, 255) * 3)]
    write("pixel_container", "png", b"\0" + png(3, 2, rows))
    write("pixel_container", "bmp", b"\0" + bmp24(3, 2, [(255, 0, 0), (0, 255, 0), (0, 0, 255)] * 2))
    write("pixel_container", "gif", b"\0" + gif(3, 2, [1, 2, 3, 0, 1, 2]))
    write("pixel_container", "ppm", b"\0P6\n# seed\n2 1\n255\n\xff\0\0\0\0\xff")
    write("pixel_container", "ppm16", b"\0P6 1 1 1023\n\x03\xff\0\0\x02\0")
    write("pixel_container", "pgm-plain", b"\0P2 3 1 15\n0 7 15\n")
    write("pixel_container", "ppm-plain", b"\0P3 1 1 255 1 2 3")
    write("pixel_container", "pbm-plain", b"\0P1\n3 2\n010 1 1 0")
    write("pixel_container", "pbm", b"\0P4 10 2\n\x80\x40\xff\xc0")
    write("pixel_container", "pam", b"\0P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                                     b"\xff\0\0\x80\0\0\xff\xff")
    tga = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 32, 8) + bytes(range(16))
    write("pixel_container", "tga-footer", b"\0" + tga + b"\0" * 8 + b"TRUEVISION-XFILE.\0")
    write("pixel_container", "tga-by-name", b"\1" + tga)
    header = b"GdkP" + struct.pack(">IIIII", 24 + 16, 0x01010001, 8, 2, 2)
    write("pixel_container", "pixdata-raw", b"\0" + header + bytes(range(16)))
    rle = bytes((0x83, 255, 0, 0, 255, 0x02, 0, 255, 0, 128, 0, 0, 255, 255, 0x81, 1, 2, 3, 4))
    write("pixel_container", "pixdata-rle", b"\0" + b"GdkP" + struct.pack(">IIIII", 24 + len(rle), 0x02010002, 12, 3, 2) + rle)
    write("pixel_container", "gimp-header", b"\2" + struct.pack("<HH", 2, 1) + b"!0]!!!!!")
    write("pixel_container", "xpm", b"\3" + b"\n".join((b"3 2 3 1", b". c #FF0000", b"# c None", b"o c dark slate gray",
                                                       b".#o", b"o#.")))
    write("pixel_container", "xpm-cpp3", b"\3" + b"\n".join((b"2 1 2 3 0 0", b"aaa c #fff", b"b b c gray50", b"aaab b")))
    try:
        jpeg = subprocess.run(["convert", "-size", "16x8", "xc:#c82a5a", "jpg:-"], check=True, capture_output=True).stdout
        write("pixel_container", "jpeg", b"\0" + jpeg)
    except (OSError, subprocess.CalledProcessError):
        pass  # ImageMagick makes the JPEG seed; without it the other seeds still go


def picture_source_seeds():
    # format index, layout, flags, stride alignment - 1, values per line, width - 1, height - 1, pixels
    def seed(fmt, layout, flags, align, per_line, w, h):
        pixels = b"".join(struct.pack("<I", (i * 2654435761) & 0xFFFFFFFF) for i in range(w * h))
        return bytes((fmt, layout, flags, align, per_line, w - 1, h - 1)) + pixels
    for layout, name in enumerate(("plain", "xxd", "lvgl", "xbm")):
        write("picture_source", "rgb888-" + name, seed(0, layout, 0, 0, 0, 5, 3))
    write("picture_source", "rgb565-words-swapped", seed(8, 0, 1 | 4, 0, 7, 4, 4))
    write("picture_source", "indexed4-lvgl-aligned", seed(29, 2, 0, 3, 0, 9, 5))
    write("picture_source", "mono-lsb-xbm", seed(25, 3, 2, 0, 0, 11, 3))
    write("picture_source", "mono-vertical-odd", seed(26, 0, 0, 2, 0, 7, 11))


def file_handling_seeds():
    # Reading path: header (read sizes, size hint), then a source.
    sources = dict(C_SOURCES)
    sources["nul-early"] = b"0x1, \0 0x2,"
    sources["utf16-le"] = b"\xff\xfe" + "{0x10, 0x20, 0x30}\r\n".encode("utf-16-le")
    sources["utf16-be-zero-unit"] = b"\xfe\xff" + "0x1,\0".encode("utf-16-be")
    sources["rtf-trailing-nuls"] = b"{\\rtf1\\ansi 0x10, 0x20}\0\0\0"
    sources["rtf-prefix-then-nul"] = b"{\\rt\0"
    for pattern, hint in ((0x00, 0), (0x1B, 1), (0xE4, 2), (0xFF, 3)):
        for name, source in sources.items():
            write("file_handling", "read-%02x-%d-%s" % (pattern, hint, name), bytes([pattern, hint, 0, 0]) + source)
    # Writing path: bit 7 of byte 1, the ending and policy bits, a block size.
    for ending in range(4):
        for flags in (0, 4, 8, 12):
            write("file_handling", "write-%d-%d" % (ending, flags),
                  bytes([0, 0x80, ending | flags, 6]) + C_SOURCES["xxd-array"])


def utf8_source_seeds():
    # Header (piece size - 16, most bytes a read hands out), then a source. Sources longer than a
    # piece, so that characters, line breaks and marks fall on the cuts.
    sources = dict(C_SOURCES)
    sources["utf8-comment"] = "/* Holzmaserung \u2013 Gr\u00f6\u00dfe 2\u00d71 \U0001F600 */\r\n".encode() + C_SOURCES["xxd-array"]
    sources["cp1252-late"] = "/* caf\u00e9 */\n".encode() + C_SOURCES["xxd-array"] + b"/* \x80 5 */\n"
    sources["bom-then-cp1252"] = b"\xef\xbb\xbf" + C_SOURCES["xxd-array"] + b"\xe9"
    sources["cut-off-at-end"] = C_SOURCES["xxd-array"] + b"\xe2\x82"
    sources["nul-late"] = C_SOURCES["xxd-array"] + b"\0"
    sources["utf16-le"] = b"\xff\xfe" + "{0x10, 0x20, 0x30}\r\n\u20ac".encode("utf-16-le")
    sources["rtf"] = b"{\\rtf1\\ansi 0x10, \\'e9 0x20\\par}"
    for piece, most in ((0, 0), (1, 3), (7, 1), (240, 0)):
        for name, source in sources.items():
            write("utf8_source", "%d-%d-%s" % (piece, most, name), bytes([piece, most]) + source)


if __name__ == "__main__":
    utf8_source_seeds()
    csource_seeds()
    file_handling_seeds()
    scanner_seeds()
    byte_pass_seeds()
    rtf_seeds()
    int_convert_seeds()
    bitmap_seeds()
    texture_seeds()
    pixel_decode_seeds()
    pixel_container_seeds()
    picture_source_seeds()
