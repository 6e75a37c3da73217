#!/usr/bin/env python3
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


if __name__ == "__main__":
    file_handling_seeds()
    scanner_seeds()
    rtf_seeds()
    int_convert_seeds()
    bitmap_seeds()
    texture_seeds()
