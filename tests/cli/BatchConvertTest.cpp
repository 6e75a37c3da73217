// SPDX-License-Identifier: GPL-3.0-or-later
// Several sources into one folder (--out-dir): names, the files against one-source runs,
// failures among good sources, the refusals that end a run before it starts, the log blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BatchPlan.h"
#include "ConvertOptions.h"
#include "ConvertRun.h"
#include "FileContents.h"
#include "FreshValueStore.h"
#include "OrderedJobs.h"

namespace {

using Args = std::vector<std::string>;
using namespace quorvel;

// Returns args with more appended after it. Taking args by value lets a braced list be passed
// straight in and lets calls nest, so Joined(Joined(a, b), c) builds one argument list in the
// order a, b, c.
Args Joined(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The name of the outputs.

struct StemCase {
  const char* name;
  std::string source, stem;
};

// GoogleTest calls PrintTo to show the parameter of a failing case, so a failure reports only the
// case's name, not its fields.
void PrintTo(const StemCase& c, std::ostream* os) { *os << c.name; }

class OutputStems : public ::testing::TestWithParam<StemCase> {};

TEST_P(OutputStems, AreTheFileNameWithoutItsLastExtension) {
  // Each case traces one rule: "dir.d/a.b.c" gives "a.b" (only the last extension of the file name
  // goes, and the dot in the folder is ignored), and ".wood.h" gives ".wood". "-", "textures/",
  // "." and "src/.." give an empty stem, and the Refusals cases below expect "-" and a folder path
  // to be refused in a batch run.
  EXPECT_EQ(OutputStem(GetParam().source), GetParam().stem);
}

// The lambda makes each case's name part of the test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, OutputStems,
                         ::testing::Values(StemCase{"inAFolder", "textures/wood.c", "wood"},
                                           StemCase{"twoExtensions", "dir.d/a.b.c", "a.b"},
                                           StemCase{"dotInTheFolderOnly", "dir.d/header", "header"},
                                           StemCase{"hiddenFile", "src/.hidden", ".hidden"},
                                           StemCase{"hiddenWithExtension", ".wood.h", ".wood"},
                                           StemCase{"trailingDot", "a.", "a"}, StemCase{"standardInput", "-", ""},
                                           StemCase{"fileNamedDash", "./-", "-"}, StemCase{"folder", "textures/", ""},
                                           StemCase{"dot", ".", ""}, StemCase{"dotDot", "src/..", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The files.

struct KindCase {
  const char* name;
  // The command-line flag that picks the kind; extension is the suffix of the file that flag
  // writes.
  const char* option;
  const char* extension;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class EachKind : public ::testing::TestWithParam<KindCase> {
 protected:
  // GoogleTest constructs the fixture for each test, so every kind gets its own empty folder.
  TempFolder temp;
};

// Each source's file is the one a run on that source alone writes, whatever ran before it.
TEST_P(EachKind, IsWrittenForEverySourceAsAOneSourceRunWritesIt) {
  const KindCase& c = GetParam();
  // The batch run and the one-source runs get the same sizes, so their files can be compared byte
  // for byte.
  const Args sizes = {"--width", "24", "--height", "20"};
  // Different sizes, the largest first, so that a store not made new would show in the others.
  const std::vector<std::string> sources = {temp.Write("big.c", GeneratedSource(900, 1)),
                                            temp.Write("mid.h", GeneratedSource(300, 2)),
                                            temp.Write("small.cpp", GeneratedSource(7, 3))};
  // The output folder is not made beforehand; the run has to make it.
  const std::string folder = temp.Path("out");
  const ConvertRun run = RunConvert(Joined(Joined({"-q", "--out-dir", folder, c.option}, sizes), sources));
  // With -q a good run is expected to print nothing on either stream, which the next two checks
  // require.
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out, "");
  std::vector<std::string> written;
  // directory_iterator gives no defined order, hence the sort before comparing names.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) written.push_back(entry.path().filename());
  std::sort(written.begin(), written.end());
  const std::string e = c.extension;
  EXPECT_EQ(written, (std::vector<std::string>{"big" + e, "mid" + e, "small" + e}));
  for (const std::string stem : {"big", "mid", "small"}) {
    // Every stem reuses this one path. Each one-source run overwrites it, so expected always holds
    // the current stem's file.
    const std::string alone = temp.Path("alone" + e);
    const std::string source =
        *std::find_if(sources.begin(), sources.end(), [&](const std::string& s) { return OutputStem(s) == stem; });
    ASSERT_EQ(RunConvert(Joined(Joined({"-q", c.option, alone}, sizes), {source})).Code, 0);
    const std::string expected = ReadOrEmpty(alone);
    // Without this, two runs that both wrote nothing would compare equal and pass.
    ASSERT_FALSE(expected.empty());
    // Comparing inside EXPECT_TRUE means a mismatch reports the stem and extension rather than
    // printing both files' contents.
    EXPECT_TRUE(ReadOrEmpty(folder + "/" + stem + e) == expected) << stem << e << " differs from a run on its own";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind,
                         ::testing::Values(KindCase{"Bmp", "--bmp", ".bmp"},
                                           KindCase{"Png", "--png", ".png"},
                                           KindCase{"Tex", "--tex", ".tex"}),
                         [](const auto& info) { return std::string(info.param.name); });

class BatchConvert : public ::testing::Test {
 protected:
  TempFolder temp;
};

TEST_F(BatchConvert, MakesTheFolderAndItsParentsAndWritesEveryKindAsked) {
  const std::string source = temp.Write("wood.c", GeneratedSource(20, 0));
  const std::string folder = temp.Path("a/b/c");
  // The trailing slash is accepted, and none of a, a/b or a/b/c exists yet, so all three levels
  // must be made.
  const ConvertRun run = RunConvert({"-q", "--width=4", "--out-dir", folder + "/", "--bmp", "--png", "--tex", source});
  ASSERT_EQ(run.Code, 0) << run.Err;
  for (const char* name : {"wood.bmp", "wood.png", "wood.tex"}) EXPECT_TRUE(FileExists(folder + "/" + name)) << name;
  // Into a folder that is there already, replacing what it holds.
  const std::string old = temp.Write("a/b/c/wood.tex", "old");
  ASSERT_EQ(RunConvert({"-q", "--width=4", "--out-dir", folder, "--tex", source}).Code, 0);
  // The second run asks only for --tex, so only wood.tex is checked for being replaced.
  EXPECT_NE(ReadOrEmpty(old), "old");
}

// A source that fails stops nothing: the others are written, the status is the worst.

struct MixCase {
  const char* name;
  // Given in argument order; the names also decide the output stems checked at the end.
  std::vector<std::pair<std::string, std::string>> sources;  // file name, content ("<missing>": none)
  std::string width;
  int code;
  std::vector<std::string> messages;  // in order, after "quorvel-convert: "; "<a.c>" is a.c's path in quotes
};

void PrintTo(const MixCase& c, std::ostream* os) { *os << c.name; }

class FailedSources : public ::testing::TestWithParam<MixCase> {
 protected:
  TempFolder temp;
};

TEST_P(FailedSources, StopNothingAndGiveTheWorstStatus) {
  const MixCase& c = GetParam();
  // The width comes from the case, so a width of "0" makes every source fail; the height is fixed
  // at 8.
  Args args = {"-q", "--width", c.width, "--height", "8", "--out-dir", temp.Path("out"), "--bmp", "--tex"};
  for (const auto& [name, content] : c.sources)
    args.push_back(content == "<missing>" ? temp.Path(name) : temp.Write(name, content));
  const ConvertRun run = RunConvert(args);
  EXPECT_EQ(run.Code, c.code);
  std::string expected;
  for (std::string message : c.messages) {
    // Worked example: in "<e.c>: the source is empty: nothing to draw", open is 0 and close is 4.
    // The five characters "<e.c>" become the quoted full path. Only the first <...> in a message
    // is replaced, and each listed message has exactly one.
    const std::size_t open = message.find('<');
    const std::size_t close = message.find('>', open);
    message.replace(open, close + 1 - open, "'" + temp.Path(message.substr(open + 1, close - open - 1)) + "'");
    expected += "quorvel-convert: " + message + "\n";
  }
  EXPECT_EQ(run.Err, expected);
  EXPECT_EQ(run.Out, "");
  for (const auto& [name, content] : c.sources) {
    // A source is expected to have outputs exactly when it is the small valid source and the width
    // is not 0; empty, missing or unreadable sources leave nothing behind.
    const bool good = content == kSmallSource && c.width != "0";
    for (const char* extension : {".bmp", ".tex"})
      EXPECT_EQ(FileExists(temp.Path("out/" + OutputStem(name) + extension)), good) << name << extension;
  }
}

// The statuses shown are 0 for all good, 1 when a source draws nothing or holds a bad value, and 3
// for a file that cannot be read. Status 3 wins over 1 in either order. The string built with the
// length 13 keeps the NUL byte, which the length-less constructor would cut off.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSources,
    ::testing::Values(MixCase{"allGood", {{"a.c", kSmallSource}, {"b.c", kSmallSource}}, "8", 0, {}},
                      MixCase{"emptyAmongGood",
                              {{"a.c", kSmallSource}, {"e.c", ""}, {"b.c", kSmallSource}},
                              "8",
                              1,
                              {"<e.c>: the source is empty: nothing to draw"}},
                      MixCase{"badLiteral",
                              {{"x.c", "0x5, 0xA\xE2\x80\xB0, 0x7,"}, {"b.c", kSmallSource}},
                              "8",
                              1,
                              {"<x.c>: '$a\xE2\x80\xB0' is not a valid integer value."}},
                      // A message that does not name its source gets the name before it.
                      MixCase{"sizeNoFileHolds",
                              {{"a.c", kSmallSource}, {"b.c", kSmallSource}},
                              "0",
                              1,
                              {"<a.c>: Invalid bitmap size 0 x 8.", "<b.c>: Invalid bitmap size 0 x 8."}},
                      MixCase{"missingAmongGood",
                              {{"m.c", "<missing>"}, {"b.c", kSmallSource}},
                              "8",
                              3,
                              {"cannot read <m.c>: No such file or directory"}},
                      // A file error outranks nothing drawn, whichever comes first.
                      MixCase{"fileErrorAfterNothingDrawn",
                              {{"e.c", ""}, {"a.c", kSmallSource}, {"n.c", std::string("{ 0x1,\0 0x2 }", 13)}},
                              "8",
                              3,
                              {"<e.c>: the source is empty: nothing to draw",
                               "cannot read <n.c>: it holds a NUL byte, so it is no source text"}},
                      MixCase{"nothingDrawnAfterFileError",
                              {{"m.c", "<missing>"}, {"e.c", ""}},
                              "8",
                              3,
                              {"cannot read <m.c>: No such file or directory",
                               "<e.c>: the source is empty: nothing to draw"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Refused before anything is read, made or written.

struct RefusalCase {
  const char* name;
  // Makes what the case needs in the folder (sources a.c and z.c are there) and gives the
  // arguments; the output folder is ROOT/out unless the arguments name another.
  std::function<Args(const TempFolder&)> args;
  // Expected exit status. The cases use 2 for a refused source list, 3 for an output folder that
  // cannot be made and 1 for a bad option value.
  int code;
  std::string message;  // after "quorvel-convert: "; ROOT is the temporary folder
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {
 protected:
  TempFolder temp;
};

TEST_P(Refusals, TouchNothing) {
  const RefusalCase& c = GetParam();
  // Both sources exist before c.args runs, so cases can name them or link to them.
  const std::string a = temp.Write("a.c", kSmallSource);
  const std::string z = temp.Write("z.c", kSmallSource);
  // --bmp is always asked, so every output the checks look for is a .bmp.
  const Args args = Joined({"-q", "--bmp"}, c.args(temp));
  // Read after the case has made its own folders, so the check below only applies when the case
  // did not make out itself.
  const bool folderThere = std::filesystem::exists(temp.Path("out"));
  const ConvertRun run = RunConvert(args);
  std::string expected = c.message;
  // Turns each ROOT in the expected message into the real temporary folder.
  for (std::size_t at; (at = expected.find("ROOT")) != std::string::npos;) expected.replace(at, 4, temp.Root());
  EXPECT_EQ(run.Code, c.code);
  EXPECT_EQ(run.Err, "quorvel-convert: " + expected + "\n");
  // The sources must keep their content, which the link cases would break if an output were
  // written through a link.
  EXPECT_EQ(ReadOrEmpty(a), kSmallSource);
  EXPECT_EQ(ReadOrEmpty(z), kSmallSource);
  if (!folderThere) {
    EXPECT_FALSE(std::filesystem::exists(temp.Path("out"))) << "the folder was made";
  }
  // is_regular_file follows links, so a link a case made itself would count as a written file;
  // links are excluded. a.bmp and z.bmp at the root cover the case whose output folder is the
  // root.
  for (const char* name : {"out/a.bmp", "out/z.bmp", "a.bmp", "z.bmp"})
    EXPECT_FALSE(std::filesystem::is_regular_file(temp.Path(name)) && !std::filesystem::is_symlink(temp.Path(name)))
        << name << " was written";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"standardInput",
                    [](const TempFolder& t) {
                      // "-" comes second, so the refusal happens even though a normal file comes
                      // first.
                      return Args{"--out-dir", t.Path("out"), t.Path("a.c"), "-"};
                    },
                    2,
                    "standard input ('-') has no file name to name its outputs after; convert it on its own, "
                    "without --out-dir"},
        RefusalCase{"aFolderAsASource",
                    [](const TempFolder& t) {
                      // The root with a trailing slash names a folder, which has no file name to
                      // take a stem from.
                      return Args{"--out-dir", t.Path("out"), t.Path("a.c"), t.Root() + "/"};
                    },
                    2, "'ROOT/' names no file to name its outputs after"},
        RefusalCase{
            "oneNameFromTwoFolders",
            [](const TempFolder& t) {
              std::filesystem::create_directory(t.Path("x"));
              std::filesystem::create_directory(t.Path("y"));
              // w.c and w.h sit in different folders but share the stem w, so both would write
              // out/w.bmp.
              return Args{"--out-dir", t.Path("out"), t.Write("x/w.c", kSmallSource), t.Path("a.c"), t.Write("y/w.h", kSmallSource)};
            },
            2, "'ROOT/x/w.c' and 'ROOT/y/w.h' both give 'ROOT/out/w.bmp': rename one, or convert them in two runs"},
        RefusalCase{"oneSourceTwice",
                    [](const TempFolder& t) {
                      // The same path twice collides just like two files with the same name.
                      return Args{"--out-dir", t.Path("out"), t.Path("a.c"), t.Path("a.c")};
                    },
                    2, "'ROOT/a.c' and 'ROOT/a.c' both give 'ROOT/out/a.bmp': rename one, or convert them in two runs"},
        RefusalCase{"outputIsTheSource",
                    [](const TempFolder& t) {
                      // The output folder is the root itself, so w.bmp's --bmp output has the same
                      // path as w.bmp.
                      return Args{"--out-dir", t.Root(), t.Path("a.c"), t.Write("w.bmp", kSmallSource)};
                    },
                    2,
                    "'ROOT/w.bmp' (--bmp of 'ROOT/w.bmp') is the source 'ROOT/w.bmp' itself: writing it would "
                    "destroy the source"},
        RefusalCase{"outputLinkedToAnotherSource",
                    [](const TempFolder& t) {
                      std::filesystem::create_directory(t.Path("out"));
                      // The link target is resolved from the link's own folder, so out/a.bmp
                      // points at ROOT/z.c, and writing a.c's output would overwrite z.c.
                      std::filesystem::create_symlink("../z.c", t.Path("out/a.bmp"));
                      return Args{"--out-dir", t.Path("out"), t.Path("a.c"), t.Path("z.c")};
                    },
                    2,
                    "'ROOT/out/a.bmp' (--bmp of 'ROOT/a.c') is the source 'ROOT/z.c' itself: writing it would "
                    "destroy the source"},
        RefusalCase{"twoOutputsOneFile",
                    [](const TempFolder& t) {
                      std::filesystem::create_directory(t.Path("out"));
                      // out/z.bmp points at out/a.bmp, so the two outputs are one file even though
                      // a.bmp does not exist yet.
                      std::filesystem::create_symlink("a.bmp", t.Path("out/z.bmp"));
                      return Args{"--out-dir", t.Path("out"), t.Path("a.c"), t.Path("z.c")};
                    },
                    2,
                    "'ROOT/out/a.bmp' (--bmp of 'ROOT/a.c') and 'ROOT/out/z.bmp' (--bmp of 'ROOT/z.c') name the "
                    "same file"},
        RefusalCase{"folderIsAFile",
                    [](const TempFolder& t) {
                      // The output folder path is an existing regular file, so it cannot be made.
                      return Args{"--out-dir", t.Path("a.c"), t.Path("z.c")};
                    },
                    3, "cannot make the folder 'ROOT/a.c': Not a directory"},
        RefusalCase{"widthNoNumber",
                    [](const TempFolder& t) {
                      // A bad option value is reported alone, with status 1, ahead of anything
                      // about the sources.
                      return Args{"--width", "abc", "--out-dir", t.Path("out"), t.Path("a.c"), t.Path("z.c")};
                    },
                    1, "--width: 'abc' is not a valid integer value."}),
    [](const auto& info) { return std::string(info.param.name); });

// The log: one block per source, in the order of the sources, whatever order they end in.

TEST_F(BatchConvert, LogsEachSourceAsOneBlockInTheOrderGiven) {
  // The first source is the slowest, so that with several jobs the later ones end first.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"slow.c", GeneratedSource(60000, 1)}, {"empty.c", ""}, {"b.c", GeneratedSource(30, 2)},
      {"c.c", GeneratedSource(3000, 3)},     {"d.c", kSmallSource},  {"e.c", GeneratedSource(10, 4)}};
  Args sources;
  for (const auto& [name, content] : files) sources.push_back(temp.Write(name, content));
  const Args options = {"--width", "16", "--height", "16"};
  // Four jobs, so the later sources can finish before slow.c while the log must still follow the
  // argument order.
  const ConvertRun run =
      RunConvert(Joined(Joined({"--jobs", "4", "--out-dir", temp.Path("out"), "--png", "--tex"}, options), sources));
  // Only empty.c fails, and it is not a file error, so the status is 1.
  EXPECT_EQ(run.Code, 1);
  // Each block is what a run on that source alone logs (the message naming the source), after
  // a line naming it.
  std::filesystem::create_directories(temp.Path("alone"));
  std::string expected;
  for (const std::string& source : sources) {
    const std::string stem = OutputStem(source);
    // Without -q and without --out-dir, naming each output instead, so the run's stderr is the log
    // a source writes on its own.
    const ConvertRun alone = RunConvert(Joined(
        Joined({"--png", temp.Path("alone/" + stem + ".png"), "--tex", temp.Path("alone/" + stem + ".tex")}, options),
        {source}));
    // Each block is a line naming the source, followed by that source's own log.
    expected += "[i] Converting '" + source + "'\n" + alone.Err;
  }
  EXPECT_EQ(run.Err, expected);
}

TEST(FreshValueStores, AreAllZeroAfterEveryRenewal) {
  FreshValueStore fresh;
  for (int round = 0; round < 2; ++round) {
    // Renew hands back a reference that must look all zero every time. The second round checks
    // that whatever round one left behind is cleared.
    ValueStore& store = fresh.Renew();
    EXPECT_TRUE(std::all_of(store.ValueBuffer, store.ValueBuffer + MaxValues, [](std::int32_t v) { return v == 0; }))
        << "round " << round;
    EXPECT_EQ(store.ValueCount, 0);
    EXPECT_FALSE(store.IsParsed);
    EXPECT_TRUE(store.SourceText.empty());
    // What a large source leaves: entries a pass does not clear, the last one included.
    for (const std::int32_t at : {0, ClearedValues - 1, ClearedValues, ClearedValues + 1, MaxValues - 1})
      store.ValueBuffer[at] = 0x5A5A5A;
    store.ValueCount = MaxValues;
    store.IsParsed = true;
    // SourceText takes a u"" literal, so it holds char16_t text.
    store.SourceText = u"{ 0x1, 0x2 }";
  }
}

struct JobsCase {
  const char* name;
  std::size_t count;
  unsigned workers;
};

void PrintTo(const JobsCase& c, std::ostream* os) { *os << c.name; }

class OrderedJobs : public ::testing::TestWithParam<JobsCase> {};

TEST_P(OrderedJobs, AreReportedInOrderEachAfterItEnded) {
  const JobsCase& c = GetParam();
  // Atomics cannot be copied or moved, so the vectors are sized in their constructors. Each flag
  // starts false and is set once its job ends.
  std::vector<std::atomic<bool>> ended(c.count);
  // At least one slot even when workers is 0; a worker number at or past the size marks
  // workerOutOfRange.
  std::vector<std::atomic<int>> busy(std::max(1u, c.workers));
  std::atomic<bool> workerOutOfRange{false}, workerTwiceAtOnce{false};
  std::vector<std::size_t> reported;
  RunOrderedJobs(
      c.count, c.workers,
      [&](std::size_t job, unsigned worker) {
        if (worker >= busy.size()) {
          workerOutOfRange = true;
          return;
        }
        // fetch_add returns the previous count, so anything but 0 means the same worker number is
        // already running on another thread.
        if (busy[worker].fetch_add(1) != 0) workerTwiceAtOnce = true;
        // Early jobs take longest, so later ones end first wherever there are threads.
        std::this_thread::sleep_for(std::chrono::microseconds(job < 4 ? 3000 - 700 * job : 50));
        busy[worker].fetch_sub(1);
        ended[job] = true;
      },
      [&](std::size_t job) {
        // Checks that the report callback never sees a job before it has ended.
        EXPECT_TRUE(ended[job]) << "job " << job << " reported before it ended";
        reported.push_back(job);
      });
  std::vector<std::size_t> all(c.count);
  for (std::size_t i = 0; i < c.count; ++i) all[i] = i;
  // The reports must be exactly 0..count-1 in order; for noJobs both vectors are empty.
  EXPECT_EQ(reported, all);
  EXPECT_FALSE(workerOutOfRange);
  EXPECT_FALSE(workerTwiceAtOnce) << "one worker number on two threads at once";
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedJobs,
                         ::testing::Values(JobsCase{"oneWorker", 12, 1}, JobsCase{"threeWorkers", 40, 3},
                                           JobsCase{"moreWorkersThanJobs", 3, 16}, JobsCase{"noJobs", 0, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrderedJobs, AFailedReportEndsTheRunOnceTheJobsStartedHaveEnded) {
  // Jobs long enough that the workers could not have taken them all before the failed report.
  constexpr std::size_t kJobs = 200;
  std::atomic<int> running{0};
  std::atomic<std::size_t> started{0};
  EXPECT_THROW(RunOrderedJobs(
                   kJobs, 3,
                   [&](std::size_t, unsigned) {
                     ++started;
                     ++running;
                     std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     --running;
                   },
                   [&](std::size_t job) {
                     // The exception must leave RunOrderedJobs, which EXPECT_THROW checks.
                     if (job == 2) throw std::runtime_error("report failed");
                   }),
               std::runtime_error);
  // 0 means every job that had started had ended before the call threw.
  EXPECT_EQ(running, 0) << "a job still running after the call returned";
  // Fewer than all jobs started, so the workers stopped taking new jobs once the report failed.
  EXPECT_LT(started, kJobs) << "the workers went on taking jobs after the failed report";
}

}  // namespace
