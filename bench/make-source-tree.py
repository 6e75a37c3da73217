#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a firmware-like tree of C sources holding pictures, for timing the tree commands.

    make-source-tree.py DIR [FILES] [MEGABYTES] [RAW_PERCENT]
                                     (defaults: 2000 files, 100 MB in all, 0 %)

Files go into nested folders (DIR/mod00/sub0/...). Each holds one picture array sized so the
tree comes to MEGABYTES, and some plain code. The pictures say their size, in turn: an LVGL 9
descriptor with its map, a 16-bit array with its size in defines and its format in a comment,
and an `xxd -i` dump of a PNG file. RAW_PERCENT of the files instead hold an `xxd -i` dump of
raw pixels that says nothing of its size, which the reader has to infer. The pixels are
gradients with a little noise, as drawn pictures are.
"""
import os
import random
import struct
import sys
import zlib

root = sys.argv[1]
files = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
megabytes = float(sys.argv[3]) if len(sys.argv) > 3 else 100
raw_percent = float(sys.argv[4]) if len(sys.argv) > 4 else 0
rng = random.Random(26)
# "0x12, " is 6 characters; with the lines' ends and the code around, 5.65 a byte makes MEGABYTES.
bytes_per_file = int(megabytes * 1_000_000 / files / 5.65)
code = """
static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
void draw_%(n)s(int x, int y) {
  for (int i = 0; i < 16; ++i) put_pixel(clamp(x + i, 0, 239), clamp(y, 0, 319), 0x1f);
}
"""


def pixels(width, height, depth):
    out = bytearray()
    for y in range(height):
        for x in range(width):
            v = (x * 255 // max(1, width - 1)) ^ (y * 3)
            for c in range(depth):
                out.append((v + c * 40 + rng.randrange(4)) & 0xFF)
    return out


def png_file(width, height, rgb):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def hex_lines(data):
    lines = []
    for i in range(0, len(data), 16):
        lines.append("  " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    return "\n".join(lines)


for i in range(files):
    folder = os.path.join(root, "mod%02d" % (i % 40), "sub%d" % (i % 5))
    os.makedirs(folder, exist_ok=True)
    name = "pic%04d" % i
    width = 64
    kind = 3 if rng.random() * 100 < raw_percent else i % 3
    # 16-bit words ("0x1234, ") take 4 characters a byte, bytes ("0x12, ") 6.
    height = max(1, bytes_per_file * (3 if kind == 1 else 2) // (width * 4))
    data = pixels(width, height, 2)
    with open(os.path.join(folder, name + ".c"), "w") as f:
        f.write("#include <stdint.h>\n#include \"lvgl.h\"\n")
        if kind == 0:
            f.write("const uint8_t %s_map[] = {\n%s\n};\n" % (name, hex_lines(data)))
            f.write("const lv_image_dsc_t %s = {\n  .header.magic = LV_IMAGE_HEADER_MAGIC,\n"
                    "  .header.cf = LV_COLOR_FORMAT_RGB565,\n  .header.w = %d,\n  .header.h = %d,\n"
                    "  .header.stride = %d,\n  .data_size = sizeof(%s_map),\n  .data = %s_map,\n};\n"
                    % (name, width, height, width * 2, name, name))
        elif kind == 1:
            f.write("#define %s_WIDTH %d\n#define %s_HEIGHT %d\n" % (name.upper(), width, name.upper(), height))
            f.write("// %dx%d rgb565\nconst uint16_t %s[%d] = {\n" % (width, height, name, width * height))
            words = [data[j] | data[j + 1] << 8 for j in range(0, len(data), 2)]
            for j in range(0, len(words), 12):
                f.write("  " + ", ".join("0x%04x" % w for w in words[j:j + 12]) + ",\n")
            f.write("};\n")
        elif kind == 2:
            # Noise the PNG cannot pack, so that the dump has the size of the others.
            noisy = bytes(rng.randrange(256) for _ in range(len(data) * 3 // 4))
            side = max(1, int((len(noisy) // 3) ** 0.5))
            png = png_file(side, side, noisy)
            f.write("unsigned char %s_png[] = {\n%s\n};\nunsigned int %s_png_len = %d;\n"
                    % (name, hex_lines(png), name, len(png)))
        else:
            f.write("unsigned char %s_raw[] = {\n%s\n};\nunsigned int %s_raw_len = %d;\n"
                    % (name, hex_lines(data), name, len(data)))
        f.write(code % {"n": name})
