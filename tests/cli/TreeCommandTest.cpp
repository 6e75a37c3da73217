// SPDX-License-Identifier: GPL-3.0-or-later
// The tree commands on trees made here: what the walk takes, the list, the checks (each with a
// source that trips it and one that does not), the SARIF log and the gallery.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Converter.h"
#include "Sarif.h"
#include "TempFolder.h"
#include "TreeWalk.h"

namespace {

namespace fs = std::filesystem;
using quorvel::RunConverter;

// Code starts at -1 until Convert fills it from the converter's return value.
struct RunResult {
  int Code = -1;
  std::string Out;
  std::string Err;
};

// Runs the converter in-process with an empty standard input and string streams for output and
// errors. This lets the tests read what it printed without starting a process.
RunResult Convert(std::vector<std::string> args) {
  std::istringstream in;
  std::ostringstream out, err;
  RunResult r;
  r.Code = RunConverter(args, in, out, err);
  r.Out = out.str();
  r.Err = err.str();
  return r;
}

// Splits on newlines with getline. A trailing newline adds no empty line, a last line without one
// is still kept, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Writes files (folders made as needed) under a fresh folder.
class Tree {
 public:
  // Makes the parent folders first, then writes the bytes in binary mode. The stream is a
  // temporary, so the file is closed before the path is returned and can be read at once.
  std::string Put(const std::string& relative, const std::string& bytes) const {
    const fs::path path = fs::path(folder_.Root()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // An empty relative path gives the tree's root itself.
  std::string Path(const std::string& relative = "") const {
    return relative.empty() ? folder_.Root() : folder_.Path(relative);
  }
  // The target is stored as given, so a relative target such as ".." resolves from the link's own
  // folder, not from the root.
  void Link(const std::string& target, const std::string& relative) const {
    fs::create_directories((fs::path(folder_.Root()) / relative).parent_path());
    fs::create_symlink(target, fs::path(folder_.Root()) / relative);
  }

 private:
  // Each Tree owns its own TempFolder, so the cases never share files.
  TempFolder folder_;
};

// An XBM picture: stated size and format, one byte a row.
std::string Xbm(const std::string& name, int rows = 2, int seed = 1) {
  // Row i's byte is (seed*37 + i*11) & 0xFF; seed 1 with 2 rows gives "37, 48". The width is fixed
  // at 8, so each row is exactly one byte.
  std::string values;
  for (int i = 0; i < rows; ++i) values += (i ? ", " : "") + std::to_string((seed * 37 + i * 11) & 0xFF);
  return "#define " + name + "_width 8\n#define " + name + "_height " + std::to_string(rows) +
         "\nstatic const unsigned char " + name + "_bits[] = {" + values + "};\n";
}

// An LVGL 9 descriptor over a map of bytes; `fields` are the descriptor's lines besides magic and data.
std::string Lvgl9(const std::string& name, const std::string& fields, const std::string& values,
                  const std::string& qualifier = "const ") {
  return "#include \"lvgl.h\"\n" + qualifier + "uint8_t " + name + "_map[] = {" + values + "};\nconst lv_image_dsc_t " +
         name + " = {\n  .header.magic = LV_IMAGE_HEADER_MAGIC,\n" + fields + "  .data = " + name + "_map,\n};\n";
}

// A version 8 descriptor, always of LV_IMG_CF_ALPHA_8BIT at 4x4 with no stride. It keeps the same
// lines: map on 2, descriptor on 3.
std::string Lvgl8(const std::string& name, const std::string& values) {
  return "#include \"lvgl.h\"\nconst uint8_t " + name + "_map[] = {" + values + "};\nconst lv_img_dsc_t " + name +
         " = {\n  .header.always_zero = 0,\n  .header.cf = LV_IMG_CF_ALPHA_8BIT,\n  .header.w = 4,\n  .header.h = "
         "4,\n"
         "  .data = " +
         name + "_map,\n};\n";
}

// Exactly 16 values, one byte for each pixel of the 4x4 L8 picture that kL8 states. kL8 itself
// states no stride.
const std::string kSixteen = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16";
const std::string kL8 = "  .header.cf = LV_COLOR_FORMAT_L8,\n  .header.w = 4,\n  .header.h = 4,\n";

// ---- The walk ----

struct WalkCase {
  std::string Name;
  // A non-empty Include replaces the default extensions, as IncludeReplacesTheExtensions shows.
  // Exclude entries match folder names or paths relative to the tree.
  std::vector<std::string> Include;
  std::vector<std::string> Exclude;
  std::vector<std::string> Expected;  ///< relative to the tree
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.Name; }

class TreeWalkTest : public ::testing::TestWithParam<WalkCase> {};

// The tree mixes taken extensions with a hidden folder, a dot file, build folders, vendor and
// node_modules. Every file gets the same one-line body, so only the path decides what is taken.
TEST_P(TreeWalkTest, TakesTheFilesTheFilterAsksFor) {
  const WalkCase& c = GetParam();
  Tree t;
  for (const char* f :
       {"a.c", "b.H", "notes.txt", "deep/er/x.cpp", "deep/er/y.ino", "img/i.xpm", "img/j.xbm", "img/k.png",
        ".hidden/h.c", "deep/.dot.c", "build/gen.c", "cmake-build-debug/g.c", "vendor/v.c", "node_modules/n.h"})
    t.Put(f, "int x;\n");
  // The second argument asks for recursion. Expected is sorted by full path, so the walk must
  // return its files in that order.
  const quorvel::WalkResult r = quorvel::WalkTrees({t.Path()}, true, {c.Include, c.Exclude});
  std::vector<std::string> expected;
  for (const std::string& e : c.Expected) expected.push_back(t.Path(e));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(r.Files, expected);
  EXPECT_TRUE(r.Problems.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Filters, TreeWalkTest,
    ::testing::Values(
        WalkCase{"DefaultExtensionsNoHiddenNoBuild",
                 {},
                 {},
                 {"a.c", "b.H", "deep/er/x.cpp", "deep/er/y.ino", "img/i.xpm", "img/j.xbm", "vendor/v.c"}},
        WalkCase{"IncludeReplacesTheExtensions", {"*.txt", "*.png"}, {}, {"notes.txt", "img/k.png"}},
        WalkCase{"ExcludeAFolderByName", {}, {"vendor", "img"}, {"a.c", "b.H", "deep/er/x.cpp", "deep/er/y.ino"}},
        WalkCase{"ExcludeByPath", {}, {"deep/*"}, {"a.c", "b.H", "img/i.xpm", "img/j.xbm", "vendor/v.c"}},
        WalkCase{"IncludeAndExclude", {"*.c"}, {"v.*"}, {"a.c"}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.Name; });

// "up" loops back to src, "again" reaches src again by an absolute path, and z_link_to_a.c is a
// second path to a.c. Each real file must come out once, under its own path, and neither the loop
// nor the dangling link counts as a problem.
TEST(TreeWalk, FollowsLinksOnceAndEndsLinkLoops) {
  Tree t;
  t.Put("src/a.c", "int a;\n");
  t.Put("src/sub/b.c", "int b;\n");
  t.Link("..", "src/sub/up");              // a loop back to src
  t.Link(t.Path("src"), "src/sub/again");  // another path to the same folder
  t.Link("a.c", "src/z_link_to_a.c");      // another path to the same file
  t.Link("missing.c", "src/dangling.c");   // leads nowhere: no file of the tree
  const quorvel::WalkResult r = quorvel::WalkTrees({t.Path("src")}, true, {});
  EXPECT_EQ(r.Files, (std::vector<std::string>{t.Path("src/a.c"), t.Path("src/sub/b.c")}));
  EXPECT_TRUE(r.Problems.empty());
}

// Without recursion a named folder is a problem whose reason mentions -r, and a missing path is a
// problem too. Problems follow the order of the arguments, while the named .txt file is still
// taken.
TEST(TreeWalk, AFolderWithoutRecursionAndAMissingPathAreProblems) {
  Tree t;
  const std::string file = t.Put("one.txt", "int a;\n");  // named: taken whatever its extension
  const quorvel::WalkResult r = quorvel::WalkTrees({t.Path(), t.Path("nothing-here"), file}, false, {});
  EXPECT_EQ(r.Files, std::vector<std::string>{file});
  ASSERT_EQ(r.Problems.size(), 2u);
  EXPECT_EQ(r.Problems[0].Path, t.Path());
  EXPECT_NE(r.Problems[0].Reason.find("-r"), std::string::npos);
  EXPECT_EQ(r.Problems[1].Path, t.Path("nothing-here"));
}

// ---- The list ----

TEST(TreeList, EveryPictureOnceSortedByPathAndLine) {
  Tree t;
  t.Put("z.c", Xbm("last"));
  t.Put("a/b/two.h", Xbm("first", 2, 1) + "int gap;\n" + Xbm("second", 3, 2));
  t.Put("a/c.c", Lvgl9("lv", kL8, kSixteen));
  t.Link("..", "a/b/loop");
  const RunResult r = Convert({"--list", "-r", t.Path()});
  ASSERT_EQ(r.Code, quorvel::ConvertDone) << r.Err;
  const std::vector<std::string> lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 4u) << r.Out;
  // rfind with a start of 0 returns 0 only when the line begins with the prefix.
  EXPECT_EQ(lines[0].rfind(t.Path("a/b/two.h") + ":3: first_bits mono-lsb 8x2 (format: XBM", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind(t.Path("a/b/two.h") + ":7: second_bits mono-lsb 8x3 ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(t.Path("a/c.c") + ":2: lv_map gray8 4x4 (format: descriptor lv", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind(t.Path("z.c") + ":3: last_bits mono-lsb 8x2 ", 0), 0u) << lines[3];
}

struct PictureCase {
  std::string Name;
  std::string Source;
  bool Listed = false;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.Name; }

class TreePictureTest : public ::testing::TestWithParam<PictureCase> {};

// Each case holds a single a.c, and Listed says whether exactly one line or none must come out.
TEST_P(TreePictureTest, ListsStatedPicturesAndGuessesOfSomeSize) {
  Tree t;
  t.Put("a.c", GetParam().Source);
  const RunResult r = Convert({"--list", "-r", t.Path()});
  ASSERT_EQ(r.Code, quorvel::ConvertDone) << r.Err;
  EXPECT_EQ(Lines(r.Out).size(), GetParam().Listed ? 1u : 0u) << r.Out;
}

// Byte i is ((i%16)*16 + (i/16)*3) & 0xFF, so each run of 16 ramps by 16 and each run starts 3
// higher; i=17 gives 16+3=19. Nothing states a size, so the finder must guess. 256 bytes are
// listed, while 16 are not.
std::string Gradient(const std::string& name, int bytes) {
  std::string values;
  for (int i = 0; i < bytes; ++i) values += (i ? ", " : "") + std::to_string(((i % 16) * 16 + (i / 16) * 3) & 0xFF);
  return "const unsigned char " + name + "[] = {" + values + "};\n";
}

INSTANTIATE_TEST_SUITE_P(
    WhatCounts, TreePictureTest,
    ::testing::Values(PictureCase{"TinyStatedPicture", Xbm("tiny", 2), true},
                      PictureCase{"GuessedDumpOfSomeSize", Gradient("dump", 256), true},
                      PictureCase{"GuessedSmallTable", Gradient("table", 16), false},
                      PictureCase{"TextString",
                                  "const char title[] = \"A title long enough to be read as some picture, surely, "
                                  "as the finder reads any bytes.\";\n",
                                  false}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.Name; });

// The lines come sorted by path, so q.xbm comes before x/p.c. format_from names where the format
// was read, here the descriptor's LV_COLOR_FORMAT_L8.
TEST(TreeList, JsonLinesCarryTheSameFacts) {
  Tree t;
  t.Put("x/p.c", Lvgl9("lv", kL8, kSixteen));
  t.Put("q.xbm", Xbm("q", 5));
  const RunResult r = Convert({"--list", "--json", "-r", t.Path()});
  ASSERT_EQ(r.Code, quorvel::ConvertDone) << r.Err;
  const std::vector<std::string> lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 2u) << r.Out;
  const auto a = nlohmann::json::parse(lines[0]), b = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(a["path"], t.Path("q.xbm"));
  EXPECT_EQ(a["name"], "q_bits");
  EXPECT_EQ(a["width"], 8);
  EXPECT_EQ(a["height"], 5);
  EXPECT_EQ(b["path"], t.Path("x/p.c"));
  EXPECT_EQ(b["line"], 2);
  EXPECT_EQ(b["format"], "gray8");
  EXPECT_EQ(b["width"], 4);
  EXPECT_EQ(b["height"], 4);
  EXPECT_NE(b["format_from"].get<std::string>().find("LV_COLOR_FORMAT_L8"), std::string::npos);
}

// The length 13 is given because the literal holds NULs that would otherwise end the string.
// "\x7f" is split from "ELF" since E and F are hex digits that would extend the escape. The run
// still ends with ConvertDone and lists both XBM files.
TEST(TreeList, ABinaryFileIsReportedAndTheRunGoesOn) {
  Tree t;
  t.Put("a.c", Xbm("a"));
  t.Put("blob.h", std::string("\x7f"
                              "ELF\0\0\0binary",
                              13));
  t.Put("z.c", Xbm("z"));
  const RunResult r = Convert({"--list", "-r", t.Path()});
  EXPECT_EQ(r.Code, quorvel::ConvertDone);
  EXPECT_EQ(Lines(r.Out).size(), 2u) << r.Out;
  EXPECT_NE(r.Err.find(t.Path("blob.h") + ": skipped: it holds a NUL byte"), std::string::npos) << r.Err;
  // The quiet run says nothing about it.
  EXPECT_EQ(Convert({"--list", "-q", "-r", t.Path()}).Err, "");
}

// Root ignores mode 0, so the test is skipped there. A locked file and a closed folder are both
// reported, and the two readable pictures, a.c and sub/z.c, are still listed. The folder is opened
// again after each run and closed again before --check.
TEST(TreeList, AnUnreadableFileIsReportedAndTheRunGoesOn) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Tree t;
  t.Put("a.c", Xbm("a"));
  const std::string locked = t.Put("locked.c", Xbm("locked"));
  t.Put("sub/z.c", Xbm("z"));
  t.Put("closed/inner.c", Xbm("inner"));
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(::chmod(t.Path("closed").c_str(), 0), 0);
  const RunResult list = Convert({"--list", "-r", t.Path()});
  ::chmod(t.Path("closed").c_str(), 0755);
  // Unreadable input changes the --list status to ConvertFileError, even though the other pictures
  // were listed.
  EXPECT_EQ(list.Code, quorvel::ConvertFileError);
  EXPECT_EQ(Lines(list.Out).size(), 2u) << list.Out;
  EXPECT_NE(list.Err.find(locked + ": Permission denied"), std::string::npos) << list.Err;
  EXPECT_NE(list.Err.find(t.Path("closed") + ": Permission denied"), std::string::npos) << list.Err;
  ASSERT_EQ(::chmod(t.Path("closed").c_str(), 0), 0);
  const RunResult check = Convert({"--check", "-r", t.Path()});
  ::chmod(t.Path("closed").c_str(), 0755);
  // Under --check the unreadable file becomes an error finding at 1:1 with its own check name.
  EXPECT_EQ(check.Code, quorvel::ConvertNothingDrawn);
  EXPECT_NE(check.Out.find(locked + ":1:1: error: cannot read: Permission denied [unreadable]"), std::string::npos)
      << check.Out;
}

// The 10000 files are spread over 97 folders, d0 to d96. The "%05d" names, p00000 to p09999, fit
// the 16-byte buffer, and the seed i varies the bytes. With two jobs the JSON lines must still be
// sorted by path, with every name exactly once.
TEST(TreeList, TenThousandSmallSources) {
  Tree t;
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%05d", i);
    names.push_back(name);
    t.Put("d" + std::to_string(i % 97) + "/" + name + ".c", Xbm(name, 2, i));
  }
  const RunResult r = Convert({"--list", "--json", "-r", t.Path(), "--jobs", "2"});
  ASSERT_EQ(r.Code, quorvel::ConvertDone) << r.Err;
  std::vector<std::string> paths;
  std::set<std::string> seen;
  for (const std::string& line : Lines(r.Out)) {
    const auto j = nlohmann::json::parse(line);
    paths.push_back(j["path"]);
    EXPECT_TRUE(seen.insert(j["name"].get<std::string>()).second) << "twice: " << j["name"];
  }
  EXPECT_EQ(seen.size(), names.size());
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
}

// ---- The checks ----

struct CheckCase {
  std::string Name;
  // Maps a path relative to the tree to its contents; each entry is written with Put.
  std::map<std::string, std::string> Files;
  std::vector<std::string> Args;
  std::string Check;   ///< the check in question
  bool Trips = false;  ///< whether it reports anything
  std::string Where;   ///< "file:line" of the finding when it trips
  int Status = 0;      ///< --check's exit status
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.Name; }

class TreeCheckTest : public ::testing::TestWithParam<CheckCase> {};

// A line is a hit when it ends in "[check]". The first hit must start with Where under the tree
// plus ":", so "a.c:2" must be followed by a column. The exit status is compared in every case,
// hit or not.
TEST_P(TreeCheckTest, ReportsWhatTheSourceHolds) {
  const CheckCase& c = GetParam();
  Tree t;
  for (const auto& [name, text] : c.Files) t.Put(name, text);
  std::vector<std::string> args = {"--check", "-r", t.Path()};
  // "{tree}/NAME" stands for a path in the tree.
  for (const std::string& a : c.Args) args.push_back(a.starts_with("{tree}/") ? t.Path(a.substr(7)) : a);
  const RunResult r = Convert(args);
  std::vector<std::string> hits;
  for (const std::string& line : Lines(r.Out))
    if (line.ends_with("[" + c.Check + "]")) hits.push_back(line);
  if (c.Trips) {
    ASSERT_FALSE(hits.empty()) << r.Out;
    EXPECT_EQ(hits[0].rfind(t.Path(c.Where) + ":", 0), 0u) << hits[0];
  } else {
    EXPECT_TRUE(hits.empty()) << r.Out;
  }
  EXPECT_EQ(r.Code, c.Status) << r.Out << r.Err;
}

// kTwelve is four bytes short of the 16 that a 4x4 L8 picture needs, and kTwenty is four over.
// kPng is the 16-byte payload of the PngPayload cases.
const std::string kTwelve = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12";
const std::string kTwenty = kSixteen + ", 17, 18, 19, 20";
const std::string kPng = "0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52";

// ":2" is the map line and ":3" the descriptor or field line. Errors give status 1, while warnings
// give 0 unless --werror is set. Stride 3 is shorter than a row of 4, and stride 8 over 4 rows
// needs more than 16 bytes. The duplicate is reported at the second path in sort order, b/c.c, and
// lv_conf.h's major version decides which descriptors count as mixed.
INSTANTIATE_TEST_SUITE_P(
    Checks, TreeCheckTest,
    ::testing::Values(
        CheckCase{
            "SizeNeedsMoreThanThereIs", {{"a.c", Lvgl9("i", kL8, kTwelve)}}, {}, "size-exceeds-data", true, "a.c:2", 1},
        CheckCase{"SizeFitsTheData", {{"a.c", Lvgl9("i", kL8, kSixteen)}}, {}, "size-exceeds-data", false, "", 0},
        CheckCase{"SizeLeavesElementsUnused",
                  {{"a.c", Lvgl9("i", kL8, kTwenty)}},
                  {},
                  "size-leaves-unused",
                  true,
                  "a.c:2",
                  0},
        CheckCase{"SizeUsesEveryElement", {{"a.c", Lvgl9("i", kL8, kSixteen)}}, {}, "size-leaves-unused", false, "", 0},
        CheckCase{"UnusedIsAnErrorUnderWerror",
                  {{"a.c", Lvgl9("i", kL8, kTwenty)}},
                  {"--werror"},
                  "size-leaves-unused",
                  true,
                  "a.c:2",
                  1},
        CheckCase{"DataSizeDisagrees",
                  {{"a.c", Lvgl9("i", kL8 + "  .data_size = 20,\n", kSixteen)}},
                  {},
                  "lvgl-data-size",
                  true,
                  "a.c:3",
                  1},
        CheckCase{"DataSizeAgrees",
                  {{"a.c", Lvgl9("i", kL8 + "  .data_size = 16,\n", kSixteen)}},
                  {},
                  "lvgl-data-size",
                  false,
                  "",
                  0},
        CheckCase{"StrideShorterThanARow",
                  {{"a.c", Lvgl9("i", kL8 + "  .header.stride = 3,\n", kSixteen)}},
                  {},
                  "lvgl-stride",
                  true,
                  "a.c:3",
                  1},
        CheckCase{"StrideNeedsMoreThanThePayload",
                  {{"a.c", Lvgl9("i", kL8 + "  .header.stride = 8,\n", kSixteen)}},
                  {},
                  "lvgl-stride",
                  true,
                  "a.c:3",
                  1},
        CheckCase{"StrideOfARow",
                  {{"a.c", Lvgl9("i", kL8 + "  .header.stride = 4,\n", kSixteen)}},
                  {},
                  "lvgl-stride",
                  false,
                  "",
                  0},
        CheckCase{"V9DescriptorWithoutStride",
                  {{"a.c", Lvgl9("i", kL8, kSixteen)}},
                  {},
                  "lvgl-missing-stride",
                  true,
                  "a.c:3",
                  0},
        CheckCase{"V9DescriptorWithoutStrideUnderWerror",
                  {{"a.c", Lvgl9("i", kL8, kSixteen)}},
                  {"--werror"},
                  "lvgl-missing-stride",
                  true,
                  "a.c:3",
                  1},
        CheckCase{"V9DescriptorWithStride",
                  {{"a.c", Lvgl9("i", kL8 + "  .header.stride = 4,\n", kSixteen)}},
                  {},
                  "lvgl-missing-stride",
                  false,
                  "",
                  0},
        CheckCase{"V8DescriptorNeedsNoStride", {{"old.c", Lvgl8("o", kSixteen)}}, {}, "lvgl-missing-stride", false, "", 0},
        CheckCase{
            "V8DescriptorAmongV9",
            {{"a.c", Lvgl9("a", kL8, kSixteen)}, {"b.c", Lvgl9("b", kL8, kTwenty)}, {"old.c", Lvgl8("o", kTwelve)}},
            {},
            "lvgl-version-mix",
            true,
            "old.c:3",
            1},
        CheckCase{"V9DescriptorInAV8Build",
                  {{"lv_conf.h", "#define LVGL_VERSION_MAJOR 8\n"}, {"new.c", Lvgl9("n", kL8, kSixteen)}},
                  {},
                  "lvgl-version-mix",
                  true,
                  "new.c:3",
                  1},
        CheckCase{"OneVersionThroughout",
                  {{"lv_conf.h", "#define LVGL_VERSION_MAJOR 9\n"},
                   {"a.c", Lvgl9("a", kL8, kSixteen)},
                   {"b.c", Lvgl9("b", kL8, kTwenty)}},
                  {},
                  "lvgl-version-mix",
                  false,
                  "",
                  0},
        CheckCase{
            "PngPayloadUnderAPixelFormat",
            {{"a.c", Lvgl9("i", "  .header.cf = LV_COLOR_FORMAT_RGB565,\n  .header.w = 4,\n  .header.h = 2,\n", kPng)}},
            {},
            "lvgl-format-payload",
            true,
            "a.c:3",
            1},
        CheckCase{"PngPayloadMarkedRaw",
                  {{"a.c", Lvgl9("i", "  .header.cf = LV_COLOR_FORMAT_RAW_ALPHA,\n  .header.w = 4,\n  .header.h = 2,\n",
                                 kPng)}},
                  {},
                  "lvgl-format-payload",
                  false,
                  "",
                  0},
        CheckCase{"PictureNotConst", {{"a.c", Lvgl9("i", kL8, kSixteen, "")}}, {}, "not-const", true, "a.c:2", 0},
        CheckCase{"PictureConst", {{"a.c", Lvgl9("i", kL8, kSixteen, "static const ")}}, {}, "not-const", false, "", 0},
        CheckCase{"SamePixelsTwoNames",
                  {{"a.c", Lvgl9("first", kL8, kSixteen)}, {"b/c.c", Lvgl9("second", kL8, kSixteen)}},
                  {},
                  "duplicate-pixels",
                  true,
                  "b/c.c:2",
                  0},
        CheckCase{"DifferentPixels",
                  {{"a.c", Lvgl9("first", kL8, kSixteen)},
                   {"b/c.c", Lvgl9("second", kL8, "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 99")}},
                  {},
                  "duplicate-pixels",
                  false,
                  "",
                  0},
        CheckCase{"LargerThanTheDisplay",
                  {{"a.c", Lvgl9("i", kL8, kSixteen)}},
                  {"--display", "4x3"},
                  "larger-than-display",
                  true,
                  "a.c:2",
                  0},
        CheckCase{"FitsTheDisplay",
                  {{"a.c", Lvgl9("i", kL8, kSixteen)}},
                  {"--display", "4x4"},
                  "larger-than-display",
                  false,
                  "",
                  0},
        CheckCase{
            "AMissingPath", {{"a.c", Xbm("a")}}, {"{tree}/no-such-folder"}, "unreadable", true, "no-such-folder", 1},
        CheckCase{"EveryPathRead", {{"a.c", Xbm("a")}}, {"{tree}/a.c"}, "unreadable", false, "", 0}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.Name; });

// The first finding's column is 15 because "const uint8_t " takes 14 characters before icon_map.
// The second's is 22 because "const lv_image_dsc_t " takes 21 before icon. The summary goes to the
// error stream.
TEST(TreeCheck, DiagnosticsInTheCompilersForm) {
  Tree t;
  t.Put("a.c", Lvgl9("icon", kL8, kTwelve));
  const RunResult r = Convert({"--check", "-r", t.Path()});
  EXPECT_EQ(r.Out, t.Path("a.c") +
                       ":2:15: error: icon_map: 4x4 gray8 (size: descriptor icon .header.w, .header.h) needs 16 "
                       "bytes, but the array holds 12 elements of 8 bits (4 elements short) [size-exceeds-data]\n" +
                       t.Path("a.c") +
                       ":3:22: warning: descriptor icon states no .header.stride, which some LVGL 9 draw units then "
                       "read as 0: a row of 4 pixels of LV_COLOR_FORMAT_L8 takes 4 bytes [lvgl-missing-stride]\n");
  EXPECT_NE(r.Err.find("1 file, 1 error, 1 warning"), std::string::npos) << r.Err;
}

// The SARIF log against what the 2.1.0 schema requires of the parts written.
TEST(TreeCheck, SarifLogHoldsWhatTheSchemaRequires) {
  // The space in the file name tests the URI's %20. data_size 24 disagrees with the 20 elements,
  // the empty qualifier trips not-const, and 20 elements over 16 trips size-leaves-unused. Stride
  // 4 keeps lvgl-missing-stride out.
  Tree t;
  t.Put("a b.c", Lvgl9("i", kL8 + "  .header.stride = 4,\n  .data_size = 24,\n", kTwenty, ""));
  const std::string sarif = t.Path("out.sarif");
  const RunResult r = Convert({"--check", "-r", t.Path(), "--sarif", sarif});
  ASSERT_EQ(r.Code, quorvel::ConvertNothingDrawn) << r.Out << r.Err;
  std::ifstream in(sarif);
  const auto log = nlohmann::json::parse(in);
  EXPECT_EQ(log.at("version"), "2.1.0");
  ASSERT_TRUE(log.at("runs").is_array());
  ASSERT_EQ(log["runs"].size(), 1u);
  const auto& run = log["runs"][0];
  const auto& driver = run.at("tool").at("driver");
  EXPECT_TRUE(driver.at("name").is_string());
  std::vector<std::string> ruleIds;
  for (const auto& rule : driver.at("rules")) ruleIds.push_back(rule.at("id"));
  const auto& results = run.at("results");
  // Each finding must appear once on the output and once in the log, and each ruleIndex must point
  // at the rule with the same id.
  ASSERT_EQ(results.size(), Lines(r.Out).size());
  std::set<std::string> checks;
  for (const auto& result : results) {
    EXPECT_TRUE(result.at("message").at("text").is_string());
    const std::string id = result.at("ruleId");
    checks.insert(id);
    const std::size_t index = result.at("ruleIndex");
    ASSERT_LT(index, ruleIds.size());
    EXPECT_EQ(ruleIds[index], id);
    EXPECT_TRUE(result.at("level") == "error" || result.at("level") == "warning");
    const auto& location = result.at("locations").at(0).at("physicalLocation");
    EXPECT_EQ(location.at("artifactLocation").at("uri"), "file://" + t.Path("a%20b.c"));
    EXPECT_GE(location.at("region").at("startLine").get<int>(), 1);
    EXPECT_GE(location.at("region").at("startColumn").get<int>(), 1);
  }
  EXPECT_EQ(checks, (std::set<std::string>{"lvgl-data-size", "not-const", "size-leaves-unused"}));
}

struct UriCase {
  std::string Name;
  std::string Path;
  std::string Uri;
};

void PrintTo(const UriCase& c, std::ostream* os) { *os << c.Name; }

class SarifUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(SarifUriTest, NamesTheFileAsAUri) { EXPECT_EQ(quorvel::PathUri(GetParam().Path), GetParam().Uri); }

INSTANTIATE_TEST_SUITE_P(Paths, SarifUriTest,
                         ::testing::Values(UriCase{"RelativeAsItIs", "src/a-b_c.1~.c", "src/a-b_c.1~.c"},
                                           UriCase{"LeadingDotSlashLeftOut", "././src/a.c", "src/a.c"},
                                           UriCase{"AbsoluteAsAFileUri", "/x/a b.c", "file:///x/a%20b.c"},
                                           UriCase{"ReservedAndNonAsciiEncoded", "d/#%\xc3\xa9.c", "d/%23%25%C3%A9.c"}),
                         [](const ::testing::TestParamInfo<UriCase>& info) { return info.param.Name; });

// ---- The gallery ----

std::pair<int, int> PngSize(const std::string& path) {
  // Reads only the header through libpng's simplified API. It returns 0 by 0 when the file cannot
  // be opened, and the size is read from the struct after the free.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {0, 0};
  png_image_free(&image);
  return {static_cast<int>(image.width), static_cast<int>(image.height)};
}

// A row of 400 mono pixels takes 50 bytes, so 200 rows need 10000 values; the trailing comma
// before "}" stays in. The page must hold no script, and it links back to the source relative to
// out/gallery.
TEST(TreeGallery, APageWithAThumbnailForEveryPicture) {
  Tree t;
  t.Put("src/a.c", Lvgl9("icon", kL8, kSixteen));
  std::string big = "#define big_width 400\n#define big_height 200\nstatic const unsigned char big_bits[] = {";
  for (int i = 0; i < 50 * 200; ++i) big += std::to_string(i % 251) + ",";
  t.Put("src/big.xbm", big + "};\n");
  const std::string gallery = t.Path("out/gallery");
  const RunResult r = Convert({"--gallery", gallery, "-r", t.Path("src")});
  ASSERT_EQ(r.Code, quorvel::ConvertDone) << r.Err;
  std::ifstream in(gallery + "/index.html");
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(html.find("<script"), std::string::npos);
  for (const char* text : {"icon_map", "gray8 4x4", "big_bits", "mono-lsb 400x200", "src/a.c:2", "src/big.xbm:3",
                           "href=\"../../src/a.c\""})
    EXPECT_NE(html.find(text), std::string::npos) << text;
  std::vector<std::string> thumbs;
  // Gathers every src=" attribute in page order, which puts icon before big.
  for (std::size_t at = html.find("src=\""); at != std::string::npos; at = html.find("src=\"", at + 1))
    thumbs.push_back(html.substr(at + 5, html.find('"', at + 5) - at - 5));
  ASSERT_EQ(thumbs.size(), 2u);
  EXPECT_EQ(PngSize(gallery + "/" + thumbs[0]), std::make_pair(4, 4));     // small pictures as they are
  // 400x200 shrinks to fit 128 while keeping its 2:1 shape, giving 128x64. The 4x4 icon is left at
  // its own size.
  EXPECT_EQ(PngSize(gallery + "/" + thumbs[1]), std::make_pair(128, 64));  // large ones fit 128 pixels
}

// ---- Usage ----

struct UsageCase {
  std::string Name;
  std::vector<std::string> Args;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.Name; }

class TreeUsageTest : public ::testing::TestWithParam<UsageCase> {};

// A refused command prints nothing on the output, and its message on the error stream starts with
// the program's name.
TEST_P(TreeUsageTest, IsRefusedWithStatusTwo) {
  const RunResult r = Convert(GetParam().Args);
  EXPECT_EQ(r.Code, quorvel::ConvertUsageError);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("quorvel-convert: "), std::string::npos);
}

// Refused cases include: no command, no path, --json without --list, --sarif without --check, a
// display without a height, an unknown option, "-" as a path and zero jobs.
INSTANTIATE_TEST_SUITE_P(Refusals, TreeUsageTest,
                         ::testing::Values(UsageCase{"NoCommand", {"-r", "."}}, UsageCase{"NoPath", {"--check"}},
                                           UsageCase{"JsonWithoutList", {"--check", "--json", "."}},
                                           UsageCase{"SarifWithoutCheck", {"--list", "-r", "--sarif", "x", "."}},
                                           UsageCase{"DisplayNotASize", {"--check", "--display", "320", "."}},
                                           UsageCase{"UnknownOption", {"--check", "--colour", "."}},
                                           UsageCase{"StandardInput", {"--check", "-"}},
                                           UsageCase{"NoJobs", {"--list", "-r", "-j", "0", "."}}),
                         [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.Name; });

}  // namespace
