// SPDX-License-Identifier: GPL-3.0-or-later
// Both saves against files that cannot be written, or not to the end: a full device, a file
// size limit, a file the user may not write, a folder without rights for anyone, a missing
// folder and a folder in place of the file. Each save runs in a forked child, so that limits
// and a dropped user id stay there.
#include <gtest/gtest.h>

#include <grp.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>

#include "BitmapFile.h"
#include "ChildProcess.h"
#include "MemorySink.h"
#include "RecordingLog.h"
#include "FileBytes.h"
#include "TextureFile.h"
#include "TextureView.h"

using namespace quorvel;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

namespace {

enum class Target {
  DevFull,         // every write fails with ENOSPC
  SizeLimit,       // RLIMIT_FSIZE: a write across the limit is short, one at the limit fails with EFBIG
  ReadOnlyFile,    // an existing 0444 file, saved by a user other than root
  NoRightsFolder,  // a sysfs folder: no file can be created there, not even by root
  MissingFolder,
  FolderAsFile,
};

// PrefixOfLimit: the name holds the bytes written before the failure (the .tex save, as
// specified); OldFileKept: the name still holds the file it held before the save (a bitmap
// save replaces a file only once the new one is whole).
enum class After { Device, PrefixOfLimit, OldFileKept, Untouched, Absent, Directory };

struct Fault {
  const char* name;
  Target target;
  rlim_t limit;  // bytes, for SizeLimit
  Lines textureLog;
  std::string raised;  // "%s" stands for the path
  After after;
};
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

const std::string SavingLine = "[i] Saving Texture binary file ...";
const std::string WriteErrorLine = "[!] ERROR : Can not write data to disk ! ";
const Bytes Original = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
constexpr uid_t Nobody = 65534;

std::string Substituted(std::string text, const std::string& path) {
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
  return text;
}

/// Makes the target of a case and says what the child must do before saving; a non-empty
/// `skip` means this machine cannot stage the case.
struct Staged {
  std::string path, skip;
  std::function<std::string()> prepareChild = [] { return std::string(); };
};

Staged Stage(const Fault& fault, const TempFolder& dir, const std::string& fileName) {
  Staged s;
  switch (fault.target) {
    case Target::DevFull: {
      struct stat st {};
      s.path = "/dev/full";
      if (stat(s.path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) s.skip = "no /dev/full here";
      break;
    }
    case Target::SizeLimit:
      s.path = dir.Path(fileName);
      if (fault.after == After::OldFileKept) WriteFileBytes(s.path, Original);
      s.prepareChild = [limit = fault.limit] {
        signal(SIGXFSZ, SIG_IGN);  // else the write at the limit kills the process instead of failing
        rlimit r{};
        getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = limit;
        return setrlimit(RLIMIT_FSIZE, &r) == 0 ? std::string() : std::string("setrlimit failed");
      };
      break;
    case Target::ReadOnlyFile:
      s.path = dir.Path(fileName);
      WriteFileBytes(s.path, Original);
      chmod(s.path.c_str(), 0444);
      chmod(dir.Root().c_str(), 0755);  // the folder is open to all: only the file's mode may refuse
      // Root writes a 0444 file all the same, so the child gives up root first.
      s.prepareChild = [path = s.path] {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
          return std::string("cannot drop root in the child");
        if (access(path.c_str(), R_OK) != 0) return std::string("file not reachable as this user");
        if (access(path.c_str(), W_OK) == 0) return std::string("a 0444 file is writable for this user");
        return std::string();
      };
      break;
    case Target::NoRightsFolder: {
      struct statfs fs {};
      s.path = "/sys/quorvel-export-" + std::to_string(getpid()) + "-" + fileName;
      if (statfs("/sys", &fs) != 0 || fs.f_type != SYSFS_MAGIC) s.skip = "/sys is not a sysfs";
      break;
    }
    case Target::MissingFolder:
      s.path = dir.Path("missing/" + fileName);
      break;
    case Target::FolderAsFile:
      s.path = dir.Path(fileName);
      std::filesystem::create_directory(s.path);
      break;
  }
  return s;
}

void CheckAfter(const Fault& fault, const std::string& path, const Bytes& complete) {
  // Whatever happened, no temporary is left beside the file.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path(), error))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << "left behind: " << entry.path();
  switch (fault.after) {
    case After::Device:
      break;
    case After::PrefixOfLimit: {
      // The bytes before the failure stay, exactly as a complete save would have them.
      ASSERT_LT(fault.limit, complete.size());
      EXPECT_EQ(ReadFileBytes(path), Bytes(complete.begin(), complete.begin() + fault.limit));
      break;
    }
    case After::OldFileKept:
      EXPECT_EQ(ReadFileBytes(path), Original);
      break;
    case After::Untouched: {
      struct stat st {};
      EXPECT_EQ(ReadFileBytes(path), Original);
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0444u);
      break;
    }
    case After::Absent:
      EXPECT_FALSE(std::filesystem::exists(path));
      if (fault.target == Target::MissingFolder) {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path())) << "folder created";
      }
      break;
    case After::Directory:
      EXPECT_TRUE(std::filesystem::is_directory(path));
      EXPECT_TRUE(std::filesystem::is_empty(path));
      break;
  }
}

class WriteFaultTest : public ::testing::TestWithParam<Fault> {
protected:
  static void SetUpTestSuite() {
    store = std::make_unique<ValueStore>();
    for (int i = 0; i < 3 * 256 * 256; ++i) store->ValueBuffer[i] = i * 7 + (i >> 8);
    store->ValueCount = 3 * 256 * 256;
    store->IsParsed = true;
    surface = std::make_unique<Surface>();
    FillDisplayRect(*surface, clGray, SurfaceSize, SurfaceSize);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) surface->SetPixel(x, y, static_cast<std::uint32_t>(x * 0x010203 + y * 0x030201));
  }
  static void TearDownTestSuite() {
    store.reset();
    surface.reset();
  }
  static std::unique_ptr<ValueStore> store;
  static std::unique_ptr<Surface> surface;
  TempFolder dir;
};
std::unique_ptr<ValueStore> WriteFaultTest::store;
std::unique_ptr<Surface> WriteFaultTest::surface;

// 256 x 256 for both: the .tex file is 8 + 196608 bytes, written as W, H and 64 KiB blocks;
// the BMP is 54 + 262144 bytes, written as the headers and 64 KiB chunks.
//
// A short write is not retried: the sink reports 101 at once. So a size limit inside a block
// logs 0x00000065, while a limit exactly at a block's start makes that block's write fail
// with EFBIG, logged as the errno 0x0000001B. Header failures raise EInOutError, whose code
// goes through the run-time mapping: ENOSPC, EFBIG and a short write all become 101 "Disk full".
using TextureFaultTest = WriteFaultTest;
const Fault TextureFaults[] = {
    {"DevFull", Target::DevFull, 0, {SavingLine}, "EInOutError 101: Disk full", After::Device},
    {"LimitAtHeight", Target::SizeLimit, 4, {SavingLine}, "EInOutError 101: Disk full", After::PrefixOfLimit},
    {"LimitInsideHeight", Target::SizeLimit, 6, {SavingLine}, "EInOutError 101: Disk full", After::PrefixOfLimit},
    {"LimitAtBody", Target::SizeLimit, 8, {SavingLine, WriteErrorLine, "[!] ERROR = 0x0000001B"}, "",
     After::PrefixOfLimit},
    {"LimitAtSecondBlock", Target::SizeLimit, 8 + TextureWriteBlockBytes,
     {SavingLine, WriteErrorLine, "[!] ERROR = 0x0000001B"}, "", After::PrefixOfLimit},
    {"LimitInsideSecondBlock", Target::SizeLimit, 100000, {SavingLine, WriteErrorLine, "[!] ERROR = 0x00000065"}, "",
     After::PrefixOfLimit},
    {"ReadOnlyFile", Target::ReadOnlyFile, 0, {SavingLine}, "", After::Untouched},
    {"NoRightsFolder", Target::NoRightsFolder, 0, {SavingLine}, "", After::Absent},
    {"MissingFolder", Target::MissingFolder, 0, {SavingLine}, "", After::Absent},
    {"FolderAsFile", Target::FolderAsFile, 0, {SavingLine}, "", After::Directory},
};

TEST_P(TextureFaultTest, SaveReportsAndKeepsWhatWasWritten) {
  const Fault& fault = GetParam();
  const Staged staged = Stage(fault, dir, "texture.tex");
  if (!staged.skip.empty()) GTEST_SKIP() << staged.skip;

  const ChildResult result = RunInChild(staged.prepareChild, [&] {
    RecordingLog log;
    const std::string raised = RaisedBy([&] { SaveTextureFile(staged.path, *store, "256", "256", log, {}); });
    std::string report;
    for (const std::string& line : log.Lines) report += line + "\n";
    return report + "raised: " + raised;
  });
  if (result.Skipped) GTEST_SKIP() << result.Text;
  ASSERT_TRUE(result.Completed) << result.Text;

  std::string expected;
  for (const std::string& line : fault.textureLog) expected += line + "\n";
  EXPECT_EQ(result.Text, expected + "raised: " + Substituted(fault.raised, staged.path));

  const auto header = TextureHeader(256, 256);
  Bytes complete(header.begin(), header.end());
  const Bytes body = BuildTextureBody(*store, 256, 256);
  complete.insert(complete.end(), body.begin(), body.end());
  CheckAfter(fault, staged.path, complete);
}

INSTANTIATE_TEST_SUITE_P(Texture, TextureFaultTest, ::testing::ValuesIn(TextureFaults),
                         [](const auto& info) { return std::string(info.param.name); });

using BitmapFaultTest = WriteFaultTest;
const Fault BitmapFaults[] = {
    {"DevFull", Target::DevFull, 0, {}, "EWriteError: Stream write error", After::Device},
    {"LimitInsideHeaders", Target::SizeLimit, 30, {}, "EWriteError: Stream write error", After::OldFileKept},
    {"LimitAtPixels", Target::SizeLimit, 54, {}, "EWriteError: Stream write error", After::OldFileKept},
    {"LimitInsidePixels", Target::SizeLimit, 100000, {}, "EWriteError: Stream write error", After::OldFileKept},
    {"ReadOnlyFile", Target::ReadOnlyFile, 0, {}, "EFCreateError: Cannot create file %s", After::Untouched},
    {"NoRightsFolder", Target::NoRightsFolder, 0, {}, "EFCreateError: Cannot create file %s", After::Absent},
    {"MissingFolder", Target::MissingFolder, 0, {}, "EFCreateError: Cannot create file %s", After::Absent},
    {"FolderAsFile", Target::FolderAsFile, 0, {}, "EFCreateError: Cannot create file %s", After::Directory},
};

TEST_P(BitmapFaultTest, SaveRaisesAndKeepsTheOldFile) {
  const Fault& fault = GetParam();
  const Staged staged = Stage(fault, dir, "picture.bmp");
  if (!staged.skip.empty()) GTEST_SKIP() << staged.skip;

  const ChildResult result = RunInChild(staged.prepareChild, [&] {
    return "raised: " + RaisedBy([&] { SaveBitmapFile(staged.path, *surface, 256, 256); });
  });
  if (result.Skipped) GTEST_SKIP() << result.Text;
  ASSERT_TRUE(result.Completed) << result.Text;
  EXPECT_EQ(result.Text, "raised: " + Substituted(fault.raised, staged.path));

  MemorySink complete;
  WriteBitmap(complete, *surface, 256, 256);
  CheckAfter(fault, staged.path, complete.Bytes);
}

INSTANTIATE_TEST_SUITE_P(Bitmap, BitmapFaultTest, ::testing::ValuesIn(BitmapFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
