// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "ConvertOptions.h"
#include "ConvertRun.h"

using quorvel::ConvertOptions;
using quorvel::ParseConvertArguments;

namespace {

using Args = std::vector<std::string>;

// One argument list that must parse: the source, the width and height as the text given (kept
// unconverted, so " 64" keeps its blank and an empty value stays empty), the three output files
// (none meaning that kind is not asked for) and whether quiet was set.
struct ValidCase {
  const char* name;
  Args args;
  std::string source, width, height;
  std::optional<std::string> bmp, tex, png;
  bool quiet;
};

// GoogleTest finds this overload to print a failing parameter, so a failure names its case rather
// than dumping the argument vector.
void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.name; }

class ValidArguments : public ::testing::TestWithParam<ValidCase> {};

// A parse succeeds when Error is the empty string; every field is then compared, and Help and
// Version must stay false because no case here carries either option.
TEST_P(ValidArguments, AreReadAsGiven) {
  const ValidCase& c = GetParam();
  const auto parse = ParseConvertArguments(c.args);
  ASSERT_EQ(parse.Error, "");
  const ConvertOptions& o = parse.Options;
  EXPECT_EQ(o.Source, c.source);
  EXPECT_EQ(o.WidthText, c.width);
  EXPECT_EQ(o.HeightText, c.height);
  EXPECT_EQ(o.BmpFile, c.bmp);
  EXPECT_EQ(o.TexFile, c.tex);
  EXPECT_EQ(o.PngFile, c.png);
  EXPECT_EQ(o.Quiet, c.quiet);
  EXPECT_FALSE(o.Help);
  EXPECT_FALSE(o.Version);
}

// Traces: in lastOneWins the second --width replaces "1" with "2", the height keeps its default
// "256", and -q sets Quiet; in outputsByTheirEnding each -o is sorted by its ending without regard
// to case, so x.PNG goes to PngFile, y.tex to TexFile and z.Bmp to BmpFile. The generator turns
// each case's name into the test name, so names must differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidArguments,
    ::testing::Values(
        ValidCase{"defaults", {"a.c", "--bmp", "a.bmp"}, "a.c", "256", "256", "a.bmp", {}, {}, false},
        ValidCase{"valueAfterEquals", {"--width=64", "--height=", "a.c", "--tex=t.tex"}, "a.c", "64", "", {}, "t.tex", {}, false},
        // A value that looks like an option is still the value: widths may be negative.
        ValidCase{"negativeWidth", {"--width", "-3", "--height", "--x", "a.c", "--png", "-"}, "a.c", "-3", "--x", {}, {}, "-", false},
        ValidCase{"lastOneWins", {"-q", "--width", "1", "--width", "2", "--bmp", "y", "a.c"}, "a.c", "2", "256", "y", {}, {}, true},
        ValidCase{"standardInput", {"--quiet", "-", "--tex", "t", "--png", "p", "--bmp", "b"}, "-", "256", "256", "b", "t", "p", true},
        ValidCase{"dashDashEndsOptions", {"--bmp", "b", "--", "-q"}, "-q", "256", "256", "b", {}, {}, false},
        ValidCase{"widthWithBlank", {"--width", " 64", "a.c", "--bmp", "b"}, "a.c", " 64", "256", "b", {}, {}, false},
        // -o: the kind by the name's ending.
        ValidCase{"outputsByTheirEnding", {"a.c", "-o", "x.PNG", "-o=y.tex", "-o", "z.Bmp"}, "a.c", "256", "256", "z.Bmp", "y.tex", "x.PNG", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An argument list that must be refused, with the message the parser gives, without the program
// prefix or the hint line.
struct UsageCase {
  const char* name;
  Args args;
  std::string error;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Checks both layers: the parser's Error text is exactly what the full run prints between the
// "quorvel-convert: " prefix and the help hint, with status 2 and nothing on standard output.
TEST_P(UsageErrors, EndWithStatusTwoAndAHint) {
  const UsageCase& c = GetParam();
  EXPECT_EQ(ParseConvertArguments(c.args).Error, c.error);
  const ConvertRun run = RunConvert(c.args);
  EXPECT_EQ(run.Code, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "quorvel-convert: " + c.error + "\nTry 'quorvel-convert --help'.\n");
}

// Together with negativeWidth these cases show the value rule: the argument after an option is its
// value unless it is a known option, so "-3" and "--x" are values while "--tex" or "-q" raise the
// forgotten-value error; -o followed by an option instead says it needs a file name.
// errorBeforeHelp, set against "-h --bogus" in HelpAndVersion, shows arguments are judged left to
// right and whichever of error or help comes first decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"nothing", {}, "no SOURCE given"},
        UsageCase{"noSource", {"--bmp", "b.bmp"}, "no SOURCE given"},
        UsageCase{"noOutput", {"a.c", "--width", "64"}, "no output asked for: give --bmp, --tex or --png"},
        UsageCase{"unknownLong", {"a.c", "--bmp", "b", "--colour", "red"}, "unknown option '--colour'"},
        UsageCase{"unknownWithValue", {"a.c", "--bmp", "b", "--depth=24"}, "unknown option '--depth'"},
        UsageCase{"unknownShort", {"-x", "a.c", "--bmp", "b"}, "unknown option '-x'"},
        UsageCase{"flagsDoNotCombine", {"-qh", "a.c", "--bmp", "b"}, "unknown option '-qh'"},
        UsageCase{"missingValue", {"a.c", "--bmp"}, "option '--bmp' needs a value"},
        UsageCase{"twoSources", {"a.c", "b.c", "--bmp", "b"},
                  "more than one SOURCE: 'a.c' and 'b.c'; several sources are converted with --out-dir DIR"},
        UsageCase{"emptyFileName", {"a.c", "--tex="}, "option '--tex' needs a file name"},
        // An output given twice would silently lose the first; a forgotten value would take
        // the next option as a file name and the rest as SOURCEs.
        UsageCase{"outputTwice", {"-q", "--bmp", "x", "--bmp=y", "a.c"}, "option '--bmp' given twice"},
        UsageCase{"outputTwiceOnceAsO", {"a.c", "--png", "a.png", "-o", "b.png"}, "option '--png' given twice (as -o)"},
        UsageCase{"outputOfNoKind", {"a.c", "-o", "x.jpg"},
                  "option '-o' takes a name ending in .bmp, .png or .tex, not 'x.jpg'"},
        UsageCase{"outputWithoutName", {"a.c", "-o", "--png", "x.png"}, "option '-o' needs a file name"},
        UsageCase{"outputWithFolder", {"--out-dir", "o", "-o", "x.png", "a.c"},
                  "option '-o' names one file; with --out-dir give --bmp, --png or --tex"},
        UsageCase{"forgottenValue", {"--bmp", "--tex", "x.tex", "src.c"},
                  "option '--bmp' needs a value, but the next argument is the option '--tex'"},
        UsageCase{"forgottenValueBeforeAFlag", {"a.c", "--width", "-q", "--bmp", "b"},
                  "option '--width' needs a value, but the next argument is the option '-q'"},
        // The error comes first when it comes before the help.
        UsageCase{"errorBeforeHelp", {"--bogus", "--help"}, "unknown option '--bogus'"},
        // With an output folder the names come from the sources: a name given is a mistake.
        UsageCase{"kindWithFileName", {"--out-dir", "o", "--bmp=x.bmp", "a.c"},
                  "option '--bmp' takes no file name with --out-dir: the names come from the sources"},
        UsageCase{"folderWithoutKind", {"--out-dir", "o", "a.c", "b.c"},
                  "no output asked for: give --bmp, --tex or --png"},
        UsageCase{"folderTwice", {"--out-dir", "o", "--out-dir=p", "--png", "a.c"}, "option '--out-dir' given twice"},
        UsageCase{"folderEmpty", {"--out-dir=", "--png", "a.c"}, "option '--out-dir' needs a folder name"},
        UsageCase{"folderForgotten", {"--out-dir", "--png", "a.c"},
                  "option '--out-dir' needs a value, but the next argument is the option '--png'"},
        UsageCase{"noJobs", {"--out-dir", "o", "--jobs", "0", "--png", "a.c"},
                  "option '--jobs' needs a whole number from 1 on, not '0'"},
        UsageCase{"jobsNotANumber", {"--out-dir", "o", "--jobs=2x", "--png", "a.c"},
                  "option '--jobs' needs a whole number from 1 on, not '2x'"},
        UsageCase{"jobsWithoutFolder", {"--jobs", "2", "--png", "p.png", "a.c"},
                  "option '--jobs' works with --out-dir only"}),
    [](const auto& info) { return std::string(info.param.name); });

// One folder-mode parse: every source in order, the folder, which kinds are asked for as flags,
// and the job count, expected 0 where --jobs is not given.
struct FolderCase {
  const char* name;
  Args args;
  std::vector<std::string> sources;
  std::string folder;
  bool bmp, png, tex;
  unsigned jobs;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class FolderArguments : public ::testing::TestWithParam<FolderCase> {};

// In folder mode Source mirrors the first entry of Sources, so a case must list at least one
// source.
TEST_P(FolderArguments, MakeTheKindsFlagsAndTakeEverySource) {
  const FolderCase& c = GetParam();
  const auto parse = ParseConvertArguments(c.args);
  ASSERT_EQ(parse.Error, "");
  const ConvertOptions& o = parse.Options;
  EXPECT_EQ(o.Sources, c.sources);
  EXPECT_EQ(o.Source, c.sources.front());
  EXPECT_EQ(o.OutDir, c.folder);
  EXPECT_EQ(o.WriteBmp, c.bmp);
  EXPECT_EQ(o.WritePng, c.png);
  EXPECT_EQ(o.WriteTex, c.tex);
  EXPECT_EQ(o.Jobs, c.jobs);
  // The kinds are no file names: nothing for the one-source writers.
  EXPECT_FALSE(o.BmpFile || o.PngFile || o.TexFile);
}

// folderLast shows the folder option is found before the other arguments are read, since the --png
// standing before it already takes no file name; kindTwice shows a repeated kind flag is accepted
// here, unlike a repeated output file in one-source mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderArguments,
    ::testing::Values(
        FolderCase{"folderFirst", {"--out-dir", "o", "--bmp", "a.c", "b.c"}, {"a.c", "b.c"}, "o", true, false, false,
                   0},
        // Found wherever it stands, so a kind before it takes no file name either.
        FolderCase{"folderLast", {"--png", "a.c", "--tex", "b.c", "--out-dir=o/p"}, {"a.c", "b.c"}, "o/p", false,
                   true, true, 0},
        FolderCase{"oneSource", {"--out-dir", "o", "--bmp", "--png", "--tex", "a.c"}, {"a.c"}, "o", true, true, true,
                   0},
        FolderCase{"kindTwice", {"--out-dir", "o", "--bmp", "--bmp", "a.c"}, {"a.c"}, "o", true, false, false, 0},
        FolderCase{"jobs", {"--jobs", "3", "--out-dir", "o", "--tex", "a.c"}, {"a.c"}, "o", false, false, true, 3},
        // After "--" every argument is a source, one spelt like the folder option too.
        FolderCase{"afterDashDash", {"--out-dir", "o", "--bmp", "--", "--out-dir", "-q"}, {"--out-dir", "-q"}, "o",
                   true, false, false, 0},
        // A negative width is the width's value, not an option.
        FolderCase{"widthValueSteppedOver", {"--width", "-3", "--out-dir", "o", "--bmp", "a.c"}, {"a.c"}, "o", true,
                   false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderArguments, AreNotTakenFromAnotherOptionsValue) {
  // "--width --out-dir" is a forgotten width, as any option after --width is. The folder
  // option must stand before any "--", even one that is the bitmap's file name.
  EXPECT_EQ(ParseConvertArguments({"--width", "--out-dir", "--bmp", "a.c"}).Error,
            "option '--width' needs a value, but the next argument is the option '--out-dir'");
  // Here "--" follows --bmp, and the folder search still counts it as the end of options, so the
  // later --out-dir is refused.
  EXPECT_EQ(ParseConvertArguments({"--bmp", "--", "--out-dir", "o", "a.c"}).Error,
            "option '--out-dir' must come before '--'");
}

// Help wins over anything after it, an unknown option included, and over a source before it; each
// run must exit 0 with the usage on standard output and nothing on standard error.
TEST(HelpAndVersion, PrintOnStandardOutputWhateverFollows) {
  for (const Args& args : {Args{"--help"}, Args{"-h", "--bogus"}, Args{"a.c", "-h"}}) {
    const ConvertRun run = RunConvert(args);
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Out, quorvel::ConvertUsage());
    EXPECT_EQ(run.Err, "");
  }
  const ConvertRun version = RunConvert({"--version", "--bogus"});
  EXPECT_EQ(version.Code, 0);
  // QUORVEL_VERSION must expand to a string literal, since it is joined to its neighbours by
  // literal concatenation.
  EXPECT_EQ(version.Out, "quorvel-convert " QUORVEL_VERSION "\n");
  EXPECT_EQ(version.Err, "");
  // The usage names every option it accepts.
  for (const char* option :
       {"--width", "--height", "--bmp", "--tex", "--png", "-o", "--out-dir", "--jobs", "--quiet", "--help", "--version"})
    EXPECT_NE(quorvel::ConvertUsage().find(option), std::string::npos) << option;
}

}  // namespace
