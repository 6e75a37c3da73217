#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the array examples: one 32 x 24 picture (a sun over two hills under a sky that
darkens upwards) laid out as several generators lay out their output. Run it again after a
change; every file here but this script is its output."""
import os

W, H = 32, 24
HERE = os.path.dirname(os.path.abspath(__file__))


def pixel(x, y):
    """R, G, B, A of the picture at (x, y)."""
    if (x - 23) ** 2 + (y - 7) ** 2 <= 16:
        return (255, 210, 40, 255)                      # sun
    if y > 17 - 6 * ((x - 8) / 14.0) ** 2 * (x < 22) + (x >= 22) * 99:
        return (40, 150 + (y - 14) * 4, 50, 255)        # near hill
    if y > 19 - 0.02 * (x - 26) ** 2 * 4:
        return (90, 120, 60, 255)                       # far hill
    return (60 + y * 5, 110 + y * 4, 230, 255)          # sky


PIXELS = [[pixel(x, y) for x in range(W)] for y in range(H)]


def rgb565(r, g, b):
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


def hex_lines(values, per_line, fmt="0x%02x", sep=", ", indent="  "):
    rows = [values[i:i + per_line] for i in range(0, len(values), per_line)]
    return ",\n".join(indent + sep.join(fmt % v for v in row) for row in rows)


def write(name, text):
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write(text)


def lvgl9_rgb565():
    data = []
    for row in PIXELS:
        for r, g, b, _ in row:
            v = rgb565(r, g, b)
            data += [v & 0xFF, v >> 8]
    rows = ["    " + "".join("0x%02x," % v for v in data[i:i + 2 * W]) for i in range(0, len(data), 2 * W)]
    write("lvgl9_hills_rgb565.c",
          "#include \"lvgl.h\"\n\n/* LVGL 9 image: RGB565, little-endian pairs, one row a line */\n"
          "static const LV_ATTRIBUTE_MEM_ALIGN uint8_t hills_map[] = {\n" + "\n".join(rows) + "\n};\n\n"
          "const lv_image_dsc_t hills = {\n  .header = {\n    .magic = LV_IMAGE_HEADER_MAGIC,\n"
          "    .cf = LV_COLOR_FORMAT_RGB565,\n    .flags = 0,\n    .w = %d,\n    .h = %d,\n    .stride = %d,\n  },\n"
          "  .data_size = sizeof(hills_map),\n  .data = hills_map,\n};\n" % (W, H, 2 * W))


def lvgl8_true_color():
    def block(cond, comment, values):
        return "#if %s\n  /*Pixel format: %s*/\n%s,\n#endif\n" % (cond, comment, hex_lines(values, 16))
    le, be, bgra = [], [], []
    for row in PIXELS:
        for r, g, b, _ in row:
            v = rgb565(r, g, b)
            le += [v & 0xFF, v >> 8]
            be += [v >> 8, v & 0xFF]
            bgra += [b, g, r, 0xFF]
    write("lvgl8_hills.c",
          "#include \"lvgl/lvgl.h\"\n\n"
          "const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST uint8_t hills_map[] = {\n" +
          block("LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0", "Red: 5 bit, Green: 6 bit, Blue: 5 bit", le) +
          block("LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0",
                "Red: 5 bit, Green: 6 bit, Blue: 5 bit BUT the 2 bytes are swapped", be) +
          block("LV_COLOR_DEPTH == 32", "Blue: 8 bit, Green: 8 bit, Red: 8 bit, Fix 0xFF: 8 bit, ", bgra) +
          "};\n\nconst lv_img_dsc_t hills = {\n  .header.cf = LV_IMG_CF_TRUE_COLOR,\n  .header.always_zero = 0,\n"
          "  .header.reserved = 0,\n  .header.w = %d,\n  .header.h = %d,\n  .data_size = %d * LV_COLOR_SIZE / 8,\n"
          "  .data = hills_map,\n};\n" % (W, H, W * H))


def gimp_struct():
    data = bytes(c for row in PIXELS for p in row for c in p[:3])
    out, line = [], ""
    for byte in data:
        piece = chr(byte) if 33 <= byte <= 126 and chr(byte) not in "\\\"0123456789" else "\\%03o" % byte
        if len(line) + len(piece) > 72:
            out.append('  "' + line + '"')
            line = ""
        line += piece
    out.append('  "' + line + '"')
    write("gimp_hills.c",
          "/* GIMP RGB C-Source image dump (gimp_hills.c) */\n\nstatic const struct {\n  unsigned int \t width;\n"
          "  unsigned int \t height;\n  unsigned int \t bytes_per_pixel; /* 2:RGB16, 3:RGB, 4:RGBA */ \n"
          "  unsigned char\t pixel_data[%d * %d * 3 + 1];\n} gimp_image = {\n  %d, %d, 3,\n%s,\n};\n\n"
          % (W, H, W, H, "\n".join(out)))


def mono_rows(lsb):
    values = []
    for row in PIXELS:
        for x0 in range(0, W, 8):
            v = 0
            for k in range(8):
                r, g, b, _ = row[x0 + k]
                dark = (2 * r + 5 * g + b) // 8 < 140
                if lsb and dark:
                    v |= 1 << k
                if not lsb and not dark:
                    v |= 0x80 >> k
            values.append(v)
    return values


def xbm():
    write("hills.xbm", "#define hills_width %d\n#define hills_height %d\nstatic char hills_bits[] = {\n%s, };\n"
          % (W, H, hex_lines(mono_rows(True), 12, "0x%02X", ", ", " ")))


def image2cpp_mono():
    write("hills_mono.h",
          "// 'hills', %dx%dpx\nconst unsigned char epd_bitmap_hills [] PROGMEM = {\n%s\n};\n\n"
          "// Array of all bitmaps for convenience. (Total bytes used to store images in PROGMEM = %d)\n"
          "const int epd_bitmap_allArray_LEN = 1;\nconst unsigned char* epd_bitmap_allArray[1] = {\n"
          "\tepd_bitmap_hills\n};\n" % (W, H, hex_lines(mono_rows(False), 16, "0x%02x", ", ", "\t"), W * H // 8))


def tft_words():
    words = [rgb565(r, g, b) for row in PIXELS for r, g, b, _ in row]
    write("hills_tft.h",
          "#include <pgmspace.h>\n\nconst uint16_t hillsWidth = %d;\nconst uint16_t hillsHeight = %d;\n\n"
          "// RGB565 words, one pixel each\nconst unsigned short hills[%d] PROGMEM = {\n%s\n};\n"
          % (W, H, W * H, hex_lines(words, 16, "0x%04X", ",", "")))


def xxd_ppm():
    data = b"P6\n%d %d\n255\n" % (W, H) + bytes(c for row in PIXELS for p in row for c in p[:3])
    write("hills_ppm.h", "unsigned char hills_ppm[] = {\n%s\n};\nunsigned int hills_ppm_len = %d;\n"
          % (hex_lines(list(data), 12), len(data)))


if __name__ == "__main__":
    lvgl9_rgb565()
    lvgl8_true_color()
    gimp_struct()
    xbm()
    image2cpp_mono()
    tft_words()
    xxd_ppm()
