// SPDX-License-Identifier: GPL-3.0-or-later
// The text --list and --decode read: the source decoded as the windows' Load From File decodes
// it, whatever its encoding, and refused, as Compile refuses it, when it holds a NUL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertRun.h"
#include "TempFolder.h"

namespace {

// 2 x 4 RGB888 pixels: only the two defines together say so (24 bytes alone read as gray8 2x12).
// The comment holds "é" so that the encodings differ in more than their first bytes.
const std::string kLogo =
    "#define LOGO_WIDTH 2\n#define LOGO_HEIGHT 4\n/* caf\xC3\xA9 */\nconst uint8_t logo[] = {\n"
    "  0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x12, 0x22, 0x32, 0x13, 0x23, 0x33,\n"
    "  0x14, 0x24, 0x34, 0x15, 0x25, 0x35, 0x16, 0x26, 0x36, 0x17, 0x27, 0x37,\n};\n";

std::string Utf16(const std::string& ascii, bool bigEndian) {
  // kLogo is ASCII but for "é" (U+00E9).
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    unsigned unit = static_cast<unsigned char>(ascii[i]);
    if (unit == 0xC3) unit = 0xC0 | (static_cast<unsigned char>(ascii[++i]) & 0x3F);
    const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

std::string Windows1252(std::string text) {
  const std::size_t at = text.find("\xC3\xA9");
  return text.replace(at, 2, "\xE9");
}

struct EncodingCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class SourceEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(SourceEncoding, ListsWhatTheDefinesState) {
  TempFolder dir;
  const std::string source = dir.Write("logo.c", GetParam().bytes);
  const ConvertRun run = RunConvert({"--list", source});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("* logo  line 4  uint8_t x 24  rgb888 2x4  (format: inferred: 24 elements of 8 bits, the only "
                         "format that fills the size; size: define LOGO_WIDTH = 2 (line 1); define LOGO_HEIGHT = 4 "
                         "(line 2))"),
            std::string::npos)
      << run.Out;
}

INSTANTIATE_TEST_SUITE_P(LoadFromFileReadings, SourceEncoding,
                         ::testing::Values(EncodingCase{"utf8", kLogo}, EncodingCase{"utf8Bom", "\xEF\xBB\xBF" + kLogo},
                                           EncodingCase{"utf16le", Utf16(kLogo, false)},
                                           EncodingCase{"utf16be", Utf16(kLogo, true)},
                                           EncodingCase{"windows1252", Windows1252(kLogo)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A NUL between two arrays: the editor refuses such text, so the reader does too, before
// anything is listed or drawn (from a file or standard input).
TEST(DecodeSourceText, NulByteIsRefusedAsAFileError) {
  TempFolder dir;
  const std::string bytes = std::string("const uint8_t a[] = { 1, 2, 3, 4 };\n") + '\0' +
                            "\nconst uint8_t b[] = { 5, 6, 7, 8, 9, 10, 11, 12, 13 };\n";
  const std::string source = dir.Write("nul.c", bytes);
  const std::vector<std::vector<std::string>> commands = {{"--list", source},
                                                          {"--list", source, "--json"},
                                                          {"--decode", source, "--png", dir.Path("o.png")},
                                                          {"--list", "-"}};
  for (const std::vector<std::string>& args : commands) {
    const ConvertRun run = RunConvert(args, args.back() == "-" ? bytes : std::string());
    EXPECT_EQ(run.Code, 3) << args.back() << "\n" << run.Out;
    EXPECT_EQ(run.Out, "") << args.back();
    EXPECT_NE(run.Err.find("it holds a NUL byte, so it is no source text"), std::string::npos) << run.Err;
  }
}

}  // namespace

namespace {

// An initializer whose #if blocks multiply past what is read: --list says so.
TEST(ListCommand, SaysWhenIfConfigurationsAreLeftOut) {
  TempFolder dir;
  std::string text = "const uint8_t x[] = {\n";
  for (int i = 0; i < 8; ++i) text += "#ifdef F" + std::to_string(i) + "\n  " + std::to_string(i) + ",\n#endif\n";
  const std::string source = dir.Write("many.c", text + "};\n");
  const ConvertRun run = RunConvert({"--list", source});
  ASSERT_EQ(run.Code, 0) << run.Err;
  // 2^8 configurations, 255 of them holding values.
  EXPECT_NE(run.Out.find("note: its #if blocks give 255 configurations; only the first 64 are read"), std::string::npos)
      << run.Out;
}

}  // namespace
