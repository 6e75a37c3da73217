#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a firmware-like tree of C sources holding pictures, for timing the tree commands.

    make-source-tree.py DIR [FILES] [MEGABYTES]    (defaults: 2000 files, 100 MB in all)

Files go into nested folders (DIR/mod00/sub0/...). Each holds one picture array of bytes sized
so the tree comes to MEGABYTES, in turn: an LVGL 9 descriptor with its map, an array with its
size in a comment and defines, an `xxd -i` dump with a PNG-like header... and some plain code
around it. The pixels are gradients with a little noise, as drawn pictures are.
"""
import os
import random
import sys

root = sys.argv[1]
files = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
megabytes = float(sys.argv[3]) if len(sys.argv) > 3 else 100
rng = random.Random(26)
# "0x12, " is 6 characters, plus 16 to a line with a newline and indentation.
bytes_per_file = int(megabytes * 1_000_000 / files / 6.2)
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
    height = max(1, bytes_per_file // (width * 2))
    data = pixels(width, height, 2)
    kind = i % 3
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
        else:
            f.write("unsigned char %s_raw[] = {\n%s\n};\nunsigned int %s_raw_len = %d;\n"
                    % (name, hex_lines(data), name, len(data)))
        f.write(code % {"n": name})
