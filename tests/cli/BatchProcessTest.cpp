// SPDX-License-Identifier: GPL-3.0-or-later
// Several sources into a folder, by the real quorvel-convert: every file must be what a run of
// its own, in a new process, writes for that source.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileContents.h"
#include "ProcessRun.h"

namespace {

using Args = std::vector<std::string>;

/// The converter on the arguments, standard input /dev/null.
ProcessEnd RunWith(const Args& args) {
  ProcessSetup setup;
  setup.args = args;
  return RunProcess(setup);
}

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
  Args alone = {"-q",  "--bmp", temp.Path("alone.bmp"), "--png", temp.Path("alone.png"),
                "--tex", temp.Path("alone.tex")};
  alone.insert(alone.end(), size.begin(), size.end());
  alone.push_back(small);
  const ProcessEnd single = RunWith(alone);
  ASSERT_FALSE(single.hung);
  ASSERT_EQ(single.code, 0) << single.err;

  Args batch = {"-q", "--jobs", "1", "--out-dir", temp.Path("out"), "--bmp", "--png", "--tex"};
  batch.insert(batch.end(), size.begin(), size.end());
  batch.insert(batch.end(), {large, small});
  const ProcessEnd end = RunWith(batch);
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

class BatchSignal : public ::testing::TestWithParam<int> {};

// A signal while several threads write: every temporary of every thread is removed, and each
// output is its old file or the whole new one.
TEST_P(BatchSignal, LeavesOldOrWholeFilesAndNoTemporary) {
  const int signalNumber = GetParam();
  TempFolder temp;
  const std::string text = GeneratedSource(512 * 512);
  const Args size = {"--width", "1024", "--height", "1024"};
  Args reference = {"-q", "--bmp", temp.Path("reference.bmp")};
  reference.insert(reference.end(), size.begin(), size.end());
  reference.push_back(temp.Write("reference.c", text));
  ASSERT_EQ(RunWith(reference).code, 0);
  const std::string complete = ReadOrEmpty(temp.Path("reference.bmp"));

  std::filesystem::create_directory(temp.Path("out"));
  const std::string old = "keep me";
  Args run = {"--jobs", "3", "--out-dir", temp.Path("out"), "--bmp"};
  run.insert(run.end(), size.begin(), size.end());
  std::vector<std::string> outputs;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "s" + std::to_string(i);
    run.push_back(temp.Write(name + ".c", text));
    outputs.push_back(temp.Write("out/" + name + ".bmp", old));
  }
  ProcessSetup setup;
  setup.args = run;
  bool sent = false;
  // The first source's block arrives once it is written; the others are on their way then.
  setup.onError = [&](const std::string& err, int pid) {
    if (!sent && err.find("[i] Converting") != std::string::npos) {
      kill(pid, signalNumber);
      sent = true;
    }
  };
  const ProcessEnd end = RunProcess(setup);
  ASSERT_FALSE(end.hung);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(end.signal == signalNumber || (end.exited && end.code == 0)) << end.signal << " " << end.code;
  for (const std::string& output : outputs) {
    const std::string after = ReadOrEmpty(output);
    EXPECT_TRUE(after == old || after == complete) << output << ": a cut file of " << after.size() << " bytes";
  }
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path("out")))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path() << " left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
