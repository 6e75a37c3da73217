// Several sources into a folder, by the real quorvel-convert: every file must be what a run of
// its own, in a new process, writes for that source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileContents.h"
#include "ProcessRun.h"

namespace {

using Args = std::vector<std::string>;

/// `values` literals, all `literal`, as one C array.
std::string Repeated(const char* literal, int values) {
  std::string text = "const unsigned char t[] = {\n";
  text.reserve(text.size() + 6 * static_cast<std::size_t>(values) + 4);
  for (int i = 0; i < values; ++i) {
    text += literal;
    text += i % 16 == 15 ? ",\n" : ", ";
  }
  return text + "};\n";
}

std::string ReadOrEmpty(const std::string& path) {
  std::string bytes;
  ReadFile(path, bytes);
  return bytes;
}

// A pass clears only the first 1,048,576 entries, and the picture reads up to ValueCount + 2.
// The small source stores exactly 1,048,576 values (the closing brace stores none after the
// last comma's, stores a 0), so its last pixel reads entries 1,048,576 and 1,048,577: zero in a
// new process, 0xAB where the large source converted before it on the same thread left them.
TEST(BatchProcess, ASmallSourceAfterALargeOneOnOneThreadIsWrittenAsByAProcessOfItsOwn) {
  TempFolder temp;
  const std::string large = temp.Write("large.c", Repeated("0xab", 1100000));
  const std::string small = temp.Write("small.c", Repeated("0x11", 1048575));
  // 349,526 pixels at 2048 a row: the last one is (1365, 170).
  const Args size = {"--width", "2048", "--height", "171"};
  Args alone = {"-q", "--bmp", temp.Path("alone.bmp"), "--png", temp.Path("alone.png"), "--tex", temp.Path("alone.tex")};
  alone.insert(alone.end(), size.begin(), size.end());
  alone.push_back(small);
  const ProcessEnd single = RunProcess({alone});
  ASSERT_FALSE(single.hung);
  ASSERT_EQ(single.code, 0) << single.err;

  Args batch = {"-q", "--jobs", "1", "--out-dir", temp.Path("out"), "--bmp", "--png", "--tex"};
  batch.insert(batch.end(), size.begin(), size.end());
  batch.insert(batch.end(), {large, small});
  const ProcessEnd end = RunProcess({batch});
  ASSERT_FALSE(end.hung);
  ASSERT_EQ(end.code, 0) << end.err;
  for (const char* kind : {"bmp", "png", "tex"}) {
    const std::string expected = ReadOrEmpty(temp.Path(std::string("alone.") + kind));
    ASSERT_FALSE(expected.empty()) << kind;
    EXPECT_TRUE(ReadOrEmpty(temp.Path(std::string("out/small.") + kind)) == expected)
        << kind << ": not the file a process of its own writes";
  }
  // The last two pixels, B G R 0 each: the last whole triple, then the one that would show a
  // store left as it was: black, not (0, 0xAB, 0xAB).
  const std::string bmp = ReadOrEmpty(temp.Path("out/small.bmp"));
  const std::size_t at = 54 + 4 * 1364;  // bottom-up rows: row 170 is the first stored
  ASSERT_GE(bmp.size(), at + 8);
  EXPECT_EQ(bmp.substr(at, 8), std::string("\x11\x11\x11\0\0\0\0\0", 8));
}

}  // namespace
