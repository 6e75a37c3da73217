// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small sources written the way each generator lays out its output (2x1 or 2x2 pictures), for
// the reader's and the finder's tests. Red = ff0000, green = 00ff00 unless a case says otherwise.

#include <string_view>

namespace quorvel::testsources {

// Holds each generator's output as a text constant, each one a complete small source for
// ReadCSource to parse. Together they carry the quirks that set the generators apart: binary and
// upper-case hex literals, strings of octal or hex escapes, struct and macro wrappers, #if
// branches, attributes and PROGMEM between the name and the brackets, and descriptor structs
// beside the arrays. Tests look up the arrays by name and compare the values read with the bytes
// written here, so any change to a constant must go with a change to its expected values.
inline constexpr std::string_view kXxd =
    "unsigned char dot_rgb[] = {\n  0xff, 0x00, 0x00, 0x00, 0xff, 0x00\n};\nunsigned int dot_rgb_len = 6;\n";

// Binary literals with both the lower- and upper-case prefix: 0b10000000 is 0x80 and 0B01000000 is
// 0x40.
inline constexpr std::string_view kXxdUpperBinary =
    "unsigned char DOT_BITS[] = {\n  0b10000000, 0B01000000\n};\nunsigned int DOT_BITS_LEN = 2;\n";

// Hex escapes inside one string literal, with the closing ; on its own line. The eight escapes are
// the eight values read, with no terminating zero among them.
inline constexpr std::string_view kBin2c =
    "const char dot[] =\n\t\"\\x89\\x50\\x4e\\x47\\x0d\\x0a\\x1a\\x0a\"\n\t;\nconst int dot_size = 8;\n";

// All on one line, with a trailing comma before the closing brace.
inline constexpr std::string_view kCMake = "const unsigned char icon_png[] = {0x89,0x50,0x4e,0x47,0x0d,0x0a,};\n";

// A block comment comes first, then the qualifiers, the name and the brace each on their own line.
// The seventeen bytes form a single array.
inline constexpr std::string_view kMagickH =
    "/*\n  dot.h (PNM).\n*/\nstatic const unsigned char\n    MagickImage[] =\n    {\n"
    "    0x50, 0x36, 0x0A, 0x32, 0x20, 0x31, 0x0A, 0x32, 0x35, 0x35, 0x0A, 0xFF, \n"
    "    0x00, 0x00, 0x00, 0xFF, 0x00\n    };\n";

// The pixels are a string member of an anonymous struct, which the reader names
// gimp_image.pixel_data. \377 is octal for 255, so the string holds 255, 0, 0, 0, 255, 0, and the
// bound 2 * 1 * 3 + 1 leaves room for the terminating zero.
inline constexpr std::string_view kGimpStruct =
    "/* GIMP RGB C-Source image dump (dot.c) */\n\n"
    "static const struct {\n  guint  \t width;\n  guint  \t height;\n  guint  \t bytes_per_pixel; /* 2:RGB16, 3:RGB, "
    "4:RGBA */ \n  guint8 \t pixel_data[2 * 1 * 3 + 1];\n} gimp_image = {\n  2, 1, 3,\n"
    "  \"\\377\\000\\000\\000\\377\\000\",\n};\n";

// Sizes come from #define lines with parenthesised values, and the string initializer itself sits
// in parentheses. \0 is the short octal spelling of zero.
inline constexpr std::string_view kGimpMacros =
    "/* GIMP RGB C-Source image dump (dot.c) */\n\n#define GIMP_IMAGE_WIDTH (2)\n#define GIMP_IMAGE_HEIGHT (1)\n"
    "#define GIMP_IMAGE_BYTES_PER_PIXEL (3) /* 3:RGB, 4:RGBA */\n"
    "#define GIMP_IMAGE_PIXEL_DATA ((unsigned char*) GIMP_IMAGE_pixel_data)\n"
    "static const unsigned char GIMP_IMAGE_pixel_data[2 * 1 * 3 + 1] =\n(\"\\377\\0\\0\\0\\377\\0\");\n";

// Two bytes per pixel: \000\370 is 0x00, 0xf8 and \340\007 is 0xe0, 0x07. These are the 5-6-5
// words 0xf800 and 0x07e0 written low byte first.
inline constexpr std::string_view kGimpRgb565 =
    "static const struct {\n  unsigned int width;\n  unsigned int height;\n  unsigned int bytes_per_pixel;\n"
    "  unsigned char pixel_data[2 * 1 * 2 + 1];\n} gimp_image = {\n  2, 1, 2,\n  \"\\000\\370\\340\\007\",\n};\n";

// "!0]!" is green, "!!!!" black: 6-bit groups plus 33.
inline constexpr std::string_view kGimpHeader =
    "/*  GIMP header image file format (RGB): dot.h  */\n\nstatic unsigned int width = 2;\n"
    "static unsigned int height = 1;\n\n/*  Call this macro repeatedly.  */\n\n"
    "#define HEADER_PIXEL(data,pixel) {\\\npixel[0] = (((data[0] - 33) << 2) | ((data[1] - 33) >> 4)); \\\n"
    "data += 4; \\\n}\nstatic char *header_data =\n\t\"!0]!!!!!\"\n\t\"\";\n";

// A 256-entry colour map declared with only three rows filled, which is read as nine values. Then
// come the indices with a trailing comma: 0 picks the first row, 255, 0, 0, and 1 picks the
// second.
inline constexpr std::string_view kGimpIndexed =
    "static unsigned int width = 2;\nstatic unsigned int height = 1;\n"
    "static char header_data_cmap[256][3] = {\n\t{255,  0,  0},\n\t{  0,255,  0},\n\t{255,255,255}\n\t};\n"
    "static char header_data[] = {\n\t0,1,\n\t};\n";

// A positional GdkPixdata initializer: magic, length 24 + 6, type, rowstride 6, width 2 and height
// 1, then the pixel string cast to guint8* as the seventh value. The comments after the values are
// not values.
inline constexpr std::string_view kPixdataStruct =
    "/* GdkPixbuf RGB C-Source image dump */\n\nstatic const GdkPixdata dot = {\n"
    "  0x47646b50, /* Pixbuf magic: 'GdkP' */\n  24 + 6, /* header length + pixel_data length */\n"
    "  0x1010001, /* pixdata_type */\n  6, /* rowstride */\n  2, /* width */\n  1, /* height */\n"
    "  /* pixel_data: */\n  (guint8*) \"\\377\\0\\0\\0\\377\\0\",\n};\n";

// The declaration appears twice, under #ifdef and under #else, and the first copy carries an
// aligned attribute. The initializer is a run of adjacent strings, starting with an empty one.
// Each header field is four bytes, most significant first, so the octal \36 gives the 30 of the
// length field. Joined together they make thirty values.
inline constexpr std::string_view kPixbufStream =
    "#ifdef __GNUC__\nstatic const guint8 dot[] __attribute__ ((__aligned__ (4))) = \n#else\n"
    "static const guint8 dot[] = \n#endif\n{ \"\"\n  /* Pixbuf magic (0x47646b50) */\n  \"GdkP\"\n"
    "  /* length: header (24) + pixel_data (6) */\n  \"\\0\\0\\0\\36\"\n  /* pixdata_type (0x1010001) */\n"
    "  \"\\1\\1\\0\\1\"\n  /* rowstride (6) */\n  \"\\0\\0\\0\\6\"\n  /* width (2) */\n  \"\\0\\0\\0\\2\"\n"
    "  /* height (1) */\n  \"\\0\\0\\0\\1\"\n  /* pixel_data: */\n  \"\\377\\0\\0\\0\\377\\0\"};\n";

// The width is in pixels: ten one-bit pixels round up to the two bytes of the row.
inline constexpr std::string_view kXbm =
    "#define dot_width 10\n#define dot_height 1\nstatic char dot_bits[] = {\n 0x01, 0x02, };\n";

// Not a numeric array: four strings, namely the header, two colour lines keyed by one character
// each, and the pixel row rg, with comments between them.
inline constexpr std::string_view kXpm =
    "/* XPM */\nstatic char *dot[] = {\n/* columns rows colors chars-per-pixel */\n\"2 1 2 1 \",\n"
    "\"r c #FF0000\",\n\"g c #00FF00\",\n/* pixels */\n\"rg\"\n};\n";

// A banner of slashes, #define sizes with a trailing comment, and an explicit bound of 6. The
// single-digit 0x0 is zero.
inline constexpr std::string_view kRaylib =
    "////////////////////////////////////////////////////////////////////////////////////////\n"
    "// ImageAsCode exporter v1.0 - Image pixel data exported as an array of bytes          //\n"
    "////////////////////////////////////////////////////////////////////////////////////////\n\n"
    "// Image data information\n#define DOT_WIDTH    2\n#define DOT_HEIGHT   1\n"
    "#define DOT_FORMAT   4          // raylib internal pixel format\n\n"
    "static unsigned char DOT_DATA[6] = { 0xff,\n0x0, 0x0, 0x0, 0xff, 0x0 };\n";

// The map body has four #if branches, one per colour depth, and each holds a complete picture.
// They are two 3-3-2 bytes, then 5-6-5 words low byte first, then the same words swapped, then
// four bytes a pixel. The descriptor after the map uses .header.* designators and an expression
// for data_size.
inline constexpr std::string_view kLvgl8TrueColor =
    "#include \"lvgl.h\"\n\n#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n\n"
    "const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST LV_ATTRIBUTE_IMG_DOT uint8_t dot_map[] = {\n"
    "#if LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8\n  /*Pixel format: Red: 3 bit, Green: 3 bit, Blue: 2 bit*/\n"
    "  0xe0, 0x1c, \n#endif\n#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0\n"
    "  /*Pixel format: Red: 5 bit, Green: 6 bit, Blue: 5 bit*/\n  0x00, 0xf8, 0xe0, 0x07, \n#endif\n"
    "#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP != 0\n"
    "  /*Pixel format: Red: 5 bit, Green: 6 bit, Blue: 5 bit BUT the 2 bytes are swapped*/\n  0xf8, 0x00, 0x07, 0xe0, "
    "\n"
    "#endif\n#if LV_COLOR_DEPTH == 32\n  /*Pixel format: Blue: 8 bit, Green: 8 bit, Red: 8 bit, Fix 0xFF: 8 bit, */\n"
    "  0x00, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0xff, \n#endif\n};\n\n"
    "const lv_img_dsc_t dot = {\n  .header.cf = LV_IMG_CF_TRUE_COLOR,\n  .header.always_zero = 0,\n"
    "  .header.reserved = 0,\n  .header.w = 2,\n  .header.h = 1,\n  .data_size = 2 * LV_COLOR_SIZE / 8,\n"
    "  .data = dot_map,\n};\n";

// One-bit indexed data: two palette entries of four bytes stored blue, green, red, alpha, so index
// 0 is red and index 1 green. Then one index byte, 0x40, whose top two bits are 0 and then 1.
// data_size 9 is the eight palette bytes plus that byte.
inline constexpr std::string_view kLvgl8Indexed =
    "const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST LV_ATTRIBUTE_IMG_DOT uint8_t dot_map[] = {\n"
    "  0x00, 0x00, 0xff, 0xff, \t/*Color of index 0*/\n  0x00, 0xff, 0x00, 0xff, \t/*Color of index 1*/\n\n"
    "  0x40, \n};\n\nconst lv_img_dsc_t dot = {\n  .header.cf = LV_IMG_CF_INDEXED_1BIT,\n  .header.always_zero = 0,\n"
    "  .header.reserved = 0,\n  .header.w = 2,\n  .header.h = 1,\n  .data_size = 9,\n  .data = dot_map,\n};\n";

// The declaration is split over three lines, with static const first. The descriptor nests a
// .header = { } block whose stride of 4 is two pixels of two bytes, and data_size is given as
// sizeof(dot_map).
inline constexpr std::string_view kLvgl9 =
    "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n\n"
    "#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n\n"
    "static const\nLV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST LV_ATTRIBUTE_DOT\nuint8_t dot_map[] = {\n\n"
    "    0x00,0xf8,0xe0,0x07,\n\n};\n\nconst lv_image_dsc_t dot = {\n  .header = {\n"
    "    .magic = LV_IMAGE_HEADER_MAGIC,\n    .cf = LV_COLOR_FORMAT_RGB565,\n    .flags = 0,\n    .w = 2,\n"
    "    .h = 1,\n    .stride = 4,\n    .reserved_2 = 0,\n  },\n  .data_size = sizeof(dot_map),\n"
    "  .data = dot_map,\n  .reserved = NULL,\n};\n";

// A space and PROGMEM sit between the name and []. The 10x1 bitmap fills two bytes, and a second
// array lists the bitmaps through pointers.
inline constexpr std::string_view kImage2cppArduino =
    "// 'dot', 10x1px\nconst unsigned char epd_bitmap_dot [] PROGMEM = {\n\t0x80, 0x40\n};\n\n"
    "// Array of all bitmaps for convenience. (Total bytes used to store images in PROGMEM = 32)\n"
    "const int epd_bitmap_allArray_LEN = 1;\nconst unsigned char* epd_bitmap_allArray[1] = {\n\tepd_bitmap_dot\n};\n";

// unsigned short elements make the array 16 bits wide. 0xF800 and 0x07E0 are red and green in
// 5-6-5, and a comment follows the last comma.
inline constexpr std::string_view kRgb565Words =
    "// Generated by   : UTFT's ImageConverter 565 v2.2\n// Size           : 2 x 1 pixels\n"
    "// Memory usage   : 4 bytes\n\n#include <avr/pgmspace.h>\n\n"
    "const unsigned short dot[2] PROGMEM={\n0xF800, 0x07E0, \t// 0x0010 (16) pixels\n};\n";

// unsigned long elements make the array 32 bits wide, and each element holds 0x00RRGGBB.
inline constexpr std::string_view kArgbWords =
    "// 'dot', 2x1px\nconst unsigned long epd_bitmap_dot [] PROGMEM = {\n\t0x00ff0000, 0x0000ff00\n};\n";

// A uint16_t array with an explicit bound of 2, followed by a tImage initialised positionally with
// the array's name, 2, 1 and 16.
inline constexpr std::string_view kLcdImageConverter =
    "/*******************************************************************************\n"
    "* image\n* filename: unsaved\n* name: dot\n*\n* preset name: Color R5G6B5\n* data block size: 16 bit(s)\n"
    "* block bytes order: "
    "little-endian\n*******************************************************************************/\n\n"
    "#include <stdint.h>\n\nstatic const uint16_t image_data_dot[2] = {\n    0xf800, 0x07e0\n};\n"
    "const tImage dot = { image_data_dot, 2, 1,\n    16 };\n";

// Upper-case 0X prefixes and a trailing comma. The bound 12 matches the twelve values.
inline constexpr std::string_view kImage2Lcd =
    "const unsigned char gImage_dot[12] = { 0X10,0X10,0X00,0X02,0X00,0X01,0X01,0X1B,\n"
    "0XF8,0X00,0X07,0XE0,};\n";

}  // namespace quorvel::testsources
