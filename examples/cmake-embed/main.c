// SPDX-License-Identifier: GPL-3.0-or-later
// embed_demo OUTDIR: writes each embedded picture as a binary PPM (P6) named after it, so that
// what the program holds can be compared with the pictures it was built from.
#include <stdint.h>
#include <stdio.h>

#include "embed_demo_images.h"

static int WritePpm(const char* folder, const char* name, const uint8_t* pixels, int width, int height, int stride) {
  char path[4096];
  if (snprintf(path, sizeof path, "%s/%s.ppm", folder, name) >= (int)sizeof path) return 0;
  FILE* file = fopen(path, "wb");
  if (!file) return 0;
  int ok = fprintf(file, "P6\n%d %d\n255\n", width, height) > 0;
  // Rows may be padded to the stride; the PPM holds only the pixels.
  for (int y = 0; ok && y < height; ++y)
    ok = fwrite(pixels + (size_t)y * (size_t)stride, 3, (size_t)width, file) == (size_t)width;
  ok = fclose(file) == 0 && ok;
  if (!ok) fprintf(stderr, "embed_demo: cannot write %s\n", path);
  return ok;
}

int main(int argc, char** argv) {
  const char* folder = argc > 1 ? argv[1] : ".";
  const int ok = WritePpm(folder, "arrow", arrow, ARROW_WIDTH, ARROW_HEIGHT, ARROW_STRIDE) &&
                 WritePpm(folder, "stripes", stripes, STRIPES_WIDTH, STRIPES_HEIGHT, STRIPES_STRIDE);
  return ok ? 0 : 1;
}
