// SPDX-License-Identifier: GPL-3.0-or-later
// Format names as users type them: ours in any case, LVGL's and ffmpeg's, and the nearest name
// for a slip.
#include <gtest/gtest.h>

#include <string>

#include "FormatNames.h"

using namespace quorvel::pixels;

namespace {

// label names the generated test, so it must be unique and made of identifier characters.
struct NameCase {
  const char* label;
  std::string typed;
  std::string format;  // the table's name it stands for
  bool noted;          // a note says which of two layouts of that spelling was taken
};

// Prints only the label instead of the field dump.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class FormatNames : public testing::TestWithParam<NameCase> {};

TEST_P(FormatNames, StandForTheTablesFormat) {
  const NameCase& c = GetParam();
  const FormatNameMatch match = ResolveFormatName(c.typed);
  // On failure, the message shows what UnknownFormatMessage would suggest for the name typed.
  ASSERT_NE(match.Format, nullptr) << UnknownFormatMessage(c.typed, match);
  EXPECT_EQ(match.Format->Name, c.format);
  // The cases expect a note only for LVGL's RGB888, ARGB8888 and XRGB8888 spellings, which resolve
  // to the BGR layouts.
  EXPECT_EQ(!match.Note.empty(), c.noted) << match.Note;
}

// Capitals matter for the RGB888 family: "Rgb888" gives rgb888, while "RGB888" gives bgr888. The
// LV_COLOR_FORMAT_ prefix means LVGL's layout in either case, and LVGL's RGB565 needs no note.
INSTANTIATE_TEST_SUITE_P(
    Names, FormatNames,
    testing::Values(NameCase{"ours", "rgb565", "rgb565", false}, NameCase{"oursInCapitals", "MONO-LSB", "mono-lsb", false},
                    NameCase{"oursMixed", "Rgb888", "rgb888", false},
                    NameCase{"oursArgbInLowerCase", "argb8888", "argb8888", false},
                    // LVGL: its RGB888 family stores B, G, R; spelt as LVGL spells it, it means LVGL's.
                    NameCase{"lvglRgb888", "RGB888", "bgr888", true},
                    NameCase{"lvglArgb8888", "ARGB8888", "bgra8888", true},
                    NameCase{"lvglXrgb8888", "XRGB8888", "bgrx8888", true},
                    NameCase{"lvglPrefixed", "LV_COLOR_FORMAT_ARGB8888", "bgra8888", true},
                    NameCase{"lvglPrefixedLowerCase", "lv_color_format_rgb888", "bgr888", true},
                    NameCase{"lvglRgb565", "RGB565", "rgb565", false},
                    NameCase{"lvglRgb565Swapped", "RGB565_SWAPPED", "rgb565be", false},
                    NameCase{"lvglArgb8565", "LV_COLOR_FORMAT_ARGB8565", "argb8565", false},
                    NameCase{"lvglI1", "I1", "indexed1", false}, NameCase{"lvglI2", "I2", "indexed2", false},
                    NameCase{"lvglI4", "i4", "indexed4", false}, NameCase{"lvglI8", "I8", "indexed8", false},
                    NameCase{"lvglL8", "L8", "gray8", false}, NameCase{"lvglA8", "A8", "alpha8", false},
                    NameCase{"lvglA1", "A1", "alpha1", false}, NameCase{"lvglAl88", "AL88", "gray-alpha", false},
                    // ffmpeg -pix_fmts
                    NameCase{"ffmpegBgr24", "bgr24", "bgr888", false}, NameCase{"ffmpegRgb24", "rgb24", "rgb888", false},
                    NameCase{"ffmpegRgb565le", "rgb565le", "rgb565", false},
                    NameCase{"ffmpegRgb565be", "RGB565BE", "rgb565be", false},
                    NameCase{"ffmpegBgr565le", "bgr565le", "bgr565", false},
                    NameCase{"ffmpegMonob", "monob", "mono", false}, NameCase{"ffmpegGray", "gray", "gray8", false},
                    NameCase{"ffmpegPal8", "pal8", "indexed8", false}, NameCase{"ffmpegBgra", "bgra", "bgra8888", false},
                    NameCase{"ffmpegYa8", "ya8", "gray-alpha", false}, NameCase{"ffmpegRgb8", "rgb8", "rgb332", false}),
    [](const auto& info) { return std::string(info.param.label); });

struct UnknownCase {
  const char* label;
  std::string typed;
  std::string message;
};

void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.label; }

class UnknownFormatNames : public testing::TestWithParam<UnknownCase> {};

// The typed name must not resolve, and the whole message, whether it has a suggestion, none, or an
// explanation, is compared exactly.
TEST_P(UnknownFormatNames, SayTheNearestNameOrWhy) {
  const UnknownCase& c = GetParam();
  const FormatNameMatch match = ResolveFormatName(c.typed);
  EXPECT_EQ(match.Format, nullptr);
  EXPECT_EQ(UnknownFormatMessage(c.typed, match), c.message);
}

// Close slips get a suggestion, even in other capitals; a name far from every entry, or the empty
// name, gets the bare message.
INSTANTIATE_TEST_SUITE_P(
    Names, UnknownFormatNames,
    testing::Values(UnknownCase{"swappedDigits", "rgb656", "unknown format 'rgb656'; did you mean 'rgb565'?"},
                    UnknownCase{"missingLetter", "indexd4", "unknown format 'indexd4'; did you mean 'indexed4'?"},
                    UnknownCase{"capitalSlip", "MONO-LBS", "unknown format 'MONO-LBS'; did you mean 'mono-lsb'?"},
                    UnknownCase{"farFromAll", "yuv420p", "unknown format 'yuv420p'"},
                    UnknownCase{"empty", "", "unknown format ''"},
                    // One letter from mono, whose pictures it would draw inverted: no suggestion.
                    UnknownCase{"ffmpegMonow", "monow",
                                "unknown format 'monow': ffmpeg's monow (leftmost pixel in the high bit, 1 black) has "
                                "no entry here: mono is the same with 1 white; mono-lsb has 1 black with the leftmost "
                                "pixel in the low bit"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
