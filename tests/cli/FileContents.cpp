// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileContents.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The stream is binary, so every byte is copied unchanged, zeros included; an empty file gives
  // "" and true.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool FileExists(const std::string& path) {
  std::error_code error;
  // The error_code overload reports failure as false instead of throwing.
  return std::filesystem::exists(path, error);
}

std::string ReadOrEmpty(const std::string& path) {
  std::string bytes;
  ReadFile(path, bytes);
  return bytes;
}

std::string GeneratedSource(int pixels, int seed) {
  std::string text = "const unsigned char t[] = {\n";
  char literal[24];
  for (int k = 0; k < pixels; ++k) {
    // Pixel k is the low byte of k + seed, then bits 8 to 15 of k, then 0x55; for example, k = 257
    // with seed 0 gives 0x01, 0x01, 0x55.
    std::snprintf(literal, sizeof literal, "0x%02x, 0x%02x, 0x55,", (k + seed) & 255, (k >> 8) & 255);
    text += literal;
    text += k % 4 == 3 ? "\n" : " ";
  }
  return text + "};\n";
}
