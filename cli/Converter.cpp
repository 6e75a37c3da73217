// SPDX-License-Identifier: GPL-3.0-or-later
#include "Converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <type_traits>

#include "AnsiCodePage.h"
#include "BatchPlan.h"
#include "BitmapFile.h"
#include "ByteCompilePass.h"
#include "ByteTailScan.h"
#include "CompileNote.h"
#include "CompilePass.h"
#include "ConvertOptions.h"
#include "DecodeCommand.h"
#include "DecodeOptions.h"
#include "Errors.h"
#include "FreshValueStore.h"
#include "IntConvert.h"
#include "LowByteStore.h"
#include "OrderedJobs.h"
#include "OutputFiles.h"
#include "PngFile.h"
#include "SourceInput.h"
#include "SourceLoader.h"
#include "StreamLog.h"
#include "Surface.h"
#include "TextureFile.h"
#include "TextureView.h"
#include "ToCCommand.h"
#include "TreeCommand.h"
#include "TreeOptions.h"
#include "Utf8SourceReader.h"
#include "ValueStore.h"

namespace quorvel {

namespace {

constexpr const char* kProgram = "quorvel-convert";

/// The store one-source runs work on: the low bytes of the values alone (a quarter of the
/// windows' store, so a quarter of the fresh memory to fault in), kept from run to run as the
/// windows keep theirs. Static storage: all zero at program start.
LowByteStore& ConverterStore() {
  static LowByteStore store;
  return store;
}

/// Ends the run: the exit code and the message for the error stream.
struct Failure {
  int Code;
  std::string Message;
};

[[noreturn]] void Fail(int code, std::string message) { throw Failure{code, std::move(message)}; }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string Reason(int error) { return std::strerror(error); }

/// The scanner's messages are ANSI bytes; a terminal wants UTF-8.
std::string AnsiToUtf8(const std::string& ansi) { return EditorUtf8(AnsiToUtf16(ansi)); }

/// Where SOURCE "-" comes from: the program's standard input descriptor, or a stream (tests).
struct StandardInput {
  std::istream* Stream = nullptr;
  int Descriptor = 0;  // when Stream is null; negative: closed at start

  SourceInput Read() const { return Stream ? SourceInput::FromStream(*Stream) : SourceInput::FromDescriptor(Descriptor); }
};

/// Why standard input could not be read, in the user's terms.
std::string StandardInputReason(const SourceInput& input) {
  if (input.Closed()) return "it is closed";
  if (input.Error() == EBADF) return "it is not open for reading";
  return Reason(input.Error());
}

/// Load From File: the editor text the source gives.
std::u16string LoadSource(const std::string& source, const SourceInput& input) {
  if (input.Error() != 0)
    Fail(ConvertFileError, "cannot read " + InputName(source) + ": " +
                               (source == "-" ? StandardInputReason(input) : Reason(input.Error())));
  std::optional<std::u16string> text;
  if (!input.HoldsNul()) text = DecodeSourceBytes(input.Bytes());
  if (!text) Fail(ConvertFileError, "cannot read " + InputName(source) + ": it holds a NUL byte, so it is no source text");
  return std::move(*text);
}

/// The pieces a regular file is read in: the pass judges and scans each while it is in the
/// cache, and the source is never held whole.
constexpr std::size_t kStreamPiece = std::size_t{256} << 10;

/// From this size on, a file's second half is read and scanned by a thread of its own.
constexpr std::uint64_t kSplitSize = std::uint64_t{4} << 20;

/// The second half of a file, from Start on, read (pread, beside the first half's reads) and
/// scanned by a thread of its own from just after its first separator.
template <class Store>
class SecondHalf {
 public:
  /// What Wait() gives besides the first separator's offset.
  static constexpr off_t kReadItYourself = -1;  // no separator, a read failed, or no memory
  static constexpr off_t kNotEligible = -2;     // a byte after the separator disqualifies the source

  SecondHalf(int fd, off_t start) : Start(start), thread_([this, fd] { Run(fd); }) {}
  ~SecondHalf() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  SecondHalf(const SecondHalf&) = delete;
  SecondHalf& operator=(const SecondHalf&) = delete;

  /// Waits for the thread: the offset of the second half's first separator, with Tail holding
  /// the scan of everything after it; or kReadItYourself, or kNotEligible.
  off_t Wait() {
    thread_.join();
    return outcome_;
  }

  const off_t Start;
  BasicByteTailScan<Store> Tail;

 private:
  void Run(int fd) {
    try {
      const std::unique_ptr<char[]> piece(new char[kStreamPiece]);
      off_t separatorAt = kReadItYourself;
      for (off_t at = Start; !stop_;) {
        const ssize_t got = ::pread(fd, piece.get(), kStreamPiece, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return;  // the first half's thread reads on, and meets the error itself if it is real
        if (got == 0) {
          Tail.Finish();
          outcome_ = separatorAt;
          return;
        }
        std::string_view bytes(piece.get(), static_cast<std::size_t>(got));
        if (separatorAt < 0) {
          const std::size_t k = bytes.find_first_of(",}");
          if (k != std::string_view::npos) {
            separatorAt = at + static_cast<off_t>(k);
            bytes.remove_prefix(k + 1);
          }
        }
        if (separatorAt >= 0 && !Tail.Feed(bytes)) {
          outcome_ = kNotEligible;
          return;
        }
        at += got;
      }
    } catch (const std::bad_alloc&) {
      // No memory for the piece or the scan: the first half's thread reads on alone.
    }
  }

  std::atomic<bool> stop_{false};
  off_t outcome_ = kReadItYourself;
  std::thread thread_;  // last: started once the members it uses are there
};

/// Compile of a regular file read piece by piece, each scanned as it arrives. Nothing when the
/// source is no regular file, turns out not to be ASCII text (or holds a NUL), or a read
/// fails: the store is then as it was, nothing is logged, and the caller reads the source the
/// way Load From File does, from the start, and reports what that finds. notAscii: set when
/// the bytes read disqualify the source, so that the caller need not judge them again.
template <class Store>
std::optional<bool> CompileStreamed(const std::string& path, Store& store, OperationLog& log, bool splitLarge,
                                    bool& notAscii) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // Opened without waiting, in case a pipe took the file's place meanwhile.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  const std::unique_ptr<char[]> piece(new char[kStreamPiece]);
  BasicByteCompilePass<Store> pass(store);
  // A large file's second half is read and scanned by a second thread meanwhile.
  std::optional<SecondHalf<Store>> second;
  if (splitLarge && static_cast<std::uint64_t>(info.st_size) >= kSplitSize && UsableProcessors() >= 2) {
    try {
      second.emplace(fd, static_cast<off_t>(info.st_size / 2));
    } catch (const std::exception&) {
      second.reset();  // no memory or no thread to be had: one thread reads it all
    }
  }
  try {
    // Reads and feeds the file from where it stands up to `end` (or its end, for -1); false
    // when the pass can go no further.
    const auto feedUpTo = [&](off_t end) {
      for (off_t at = ::lseek(fd, 0, SEEK_CUR);;) {
        const std::size_t wanted = end < 0 ? kStreamPiece : static_cast<std::size_t>(std::min<off_t>(end - at, kStreamPiece));
        if (wanted == 0) return true;
        const ssize_t got = ::read(fd, piece.get(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return end < 0;  // a file cut short meanwhile: read it again whole
        if (got < 0) return false;
        if (!pass.Feed(std::string_view(piece.get(), static_cast<std::size_t>(got)))) {
          notAscii = true;
          return false;
        }
        at += got;
      }
    };
    bool fed = feedUpTo(second ? second->Start : -1);
    if (second && fed) {
      // The second thread's scan counts from just after its first separator: the first half
      // goes on to that separator, or to the end where the second thread could not help.
      const off_t separatorAt = second->Wait();
      if (separatorAt >= 0) {
        fed = feedUpTo(separatorAt + 1);
        if (fed && !pass.Append(second->Tail)) {
          fed = false;
          notAscii = true;
        }
      } else {
        notAscii = separatorAt == SecondHalf<Store>::kNotEligible;
        fed = !notAscii && feedUpTo(-1);
      }
    }
    if (!fed) {
      pass.Abandon();
      return std::nullopt;
    }
  } catch (...) {
    pass.Abandon();  // too little memory to keep what the pass changes: the run fails, the store as it was
    throw;
  }
  return pass.Finish(log);
}

/// The pass over the editor's text, which needs whole values.
bool CompileText(ValueStore& store, std::u16string text, OperationLog& log) {
  // The loaded text becomes the store's SourceText, so a large source is held once.
  return RunCompilePassConsuming(store, std::move(text), log);
}

/// The same for a store of low bytes: the pass runs on a ValueStore holding those low bytes
/// (the windows' store, which the converter has no other use for), and the low bytes of what
/// it leaves come back, a pass cut short by a conversion error included, as the windows keep
/// what such a pass stored. Since nothing reads more than the low bytes, every picture and file
/// is the same as from the windows' store.
bool CompileText(LowByteStore& store, std::u16string text, OperationLog& log) {
  ValueStore& wide = Store();
  // Run by run of entries, skipping those the system says neither store ever touched (both
  // zero): a process's first run copies next to nothing either way.
  const std::vector<bool> lowUntouched = store.UntouchedPages(0, MaxValues);
  const std::vector<bool> wideUntouched = wide.UntouchedPages(0, MaxValues);
  for (std::int32_t k = 0, at = 0; at < MaxValues; ++k, at += StorePageEntries)
    if (!lowUntouched[k] || !wideUntouched[k])
      std::copy_n(store.ValueBuffer + at, StorePageEntries, wide.ValueBuffer + at);
  wide.ValueCount = store.ValueCount;
  wide.IsParsed = store.IsParsed;
  struct CopyBack {
    const ValueStore& from;
    LowByteStore& to;
    ~CopyBack() {
      const auto copy = [&](std::int32_t at, std::int32_t count) {
        std::transform(from.ValueBuffer + at, from.ValueBuffer + at + count, to.ValueBuffer + at,
                       [](std::int32_t value) { return static_cast<std::uint8_t>(value); });
      };
      try {
        // What the wide store never touched is zero in both.
        const std::vector<bool> untouched = from.UntouchedPages(0, MaxValues);
        for (std::int32_t k = 0, at = 0; at < MaxValues; ++k, at += StorePageEntries)
          if (!untouched[k]) copy(at, StorePageEntries);
      } catch (const std::bad_alloc&) {
        copy(0, MaxValues);  // no memory to ask which: all of it
      }
      to.ValueCount = from.ValueCount;
    }
  } copyBack{wide, store};
  const bool parsed = RunCompilePassConsuming(wide, std::move(text), log);
  std::u16string().swap(wide.SourceText);  // the converter never shows the text again
  return parsed;
}

/// [ Compile ] of the source, loaded as Load From File loads it; true when the pass completed.
/// An ASCII source is compiled from its bytes (the same store and log lines): a regular file
/// as it is read, standard input once read whole. splitLarge: a large file may take a second
/// core (not when other sources already keep every core busy).
template <class Store>
bool CompileSource(const std::string& source, const StandardInput& standardInput, Store& store, OperationLog& log,
                   std::string& step, bool splitLarge) {
  step = "reading " + InputName(source);
  bool notAscii = false;
  if (source != "-") {
    if (const std::optional<bool> parsed = CompileStreamed(source, store, log, splitLarge, notAscii)) return *parsed;
  }
  const SourceInput input = source == "-" ? standardInput.Read() : SourceInput::FromFile(source);
  if (!notAscii && input.Error() == 0 && !input.HoldsNul()) {
    step = "compiling " + InputName(source);
    if (const std::optional<bool> parsed = RunCompilePassOnBytes(store, input.Bytes(), log)) return *parsed;
    step = "reading " + InputName(source);  // the editor's text is made next
  }
  std::u16string text = LoadSource(source, input);
  step = "compiling " + InputName(source);
  try {
    return CompileText(store, std::move(text), log);
  } catch (const EConvertError& error) {
    Fail(ConvertNothingDrawn, InputName(source) + ": " + AnsiToUtf8(ErrorBoxText(error.Message())));
  }
}

/// Runs a writer into the file; a refused write becomes a file error that says why. The name
/// gets the file only when it is whole: on any failure it keeps what it held before.
void WriteFile(const std::string& fileName, const std::function<void(ByteSink&)>& write) {
  if (const std::string failure = WriteWholeFile(fileName, write); !failure.empty()) Fail(ConvertFileError, failure);
}

/// The texture save reads the two texts itself, as the button does; width and height are the
/// values the view converted them to, for the messages.
template <class Store>
void SaveTexture(const std::string& fileName, const Store& store, const std::string& widthText,
                 const std::string& heightText, std::int32_t width, std::int32_t height, OperationLog& log) {
  TextureSaveResult result;
  try {
    result = SaveTextureFile(fileName, store, widthText, heightText, log, {}, TextureFailureKeeps::OldFile);
  } catch (const ETextureWriteError& error) {
    // The run-time's code names a full disk well; any other cause by its errno.
    Fail(ConvertFileError, "cannot write " + Quoted(fileName) + ": " +
                               (error.Cause == ENOSPC ? error.Message() : Reason(error.Cause)));
  }
  switch (result.Outcome) {
    case TextureSaveOutcome::Completed: return;
    case TextureSaveOutcome::NotParsed: Fail(ConvertNothingDrawn, "cannot save the texture before parsing");
    case TextureSaveOutcome::TooLarge:
      Fail(ConvertNothingDrawn, "cannot save the texture: " + std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels need more than 2147483647 bytes");
    case TextureSaveOutcome::OpenFailed:
      Fail(ConvertFileError, "cannot create " + Quoted(fileName) + ": " + Reason(result.Cause));
    case TextureSaveOutcome::WriteFailed:
      Fail(ConvertFileError, "cannot write " + Quoted(fileName) + ": " + Reason(result.Cause));
  }
}

std::int32_t SizeFromText(const char* option, const std::string& text) {
  try {
    return StrToInt(text);
  } catch (const EConvertError& error) {
    Fail(ConvertNothingDrawn, std::string(option) + ": " + ErrorBoxText(error.Message()));
  }
}

/// Refuses, before anything is written, outputs that would destroy the source or each other:
/// "-" (no file), an output that is the source file itself (by name, link or hard link), two
/// outputs naming one file. Devices and pipes are streams, not files to lose: left alone.
void CheckOutputs(const ConvertOptions& options, const StandardInput& standardInput) {
  struct Output {
    const char* option;
    const std::optional<std::string>* file;
  };
  const Output outputs[] = {{"--bmp", &options.BmpFile}, {"--png", &options.PngFile}, {"--tex", &options.TexFile}};
  for (const Output& output : outputs)
    if (*output.file && **output.file == "-")
      Fail(ConvertUsageError, std::string(output.option) +
                                  " '-': a picture does not go to standard output; name a file ('./-' for a file named '-')");

  std::optional<FileIdentity> source;
  if (options.Source != "-") source = IdentityOf(options.Source);
  else if (!standardInput.Stream && standardInput.Descriptor >= 0) source = IdentityOfOpen(standardInput.Descriptor);

  std::vector<NamedOutput> named;
  for (const Output& output : outputs)
    if (*output.file) named.push_back({output.option, **output.file});
  const std::string overlap = OutputOverlap(source, InputName(options.Source), named);
  if (!overlap.empty()) Fail(ConvertUsageError, overlap);
}

/// The size View Texture draws at: the edits' texts (an empty one becomes "256") and their
/// values, the width converted before the height.
struct ViewSize {
  std::string WidthText, HeightText;
  std::int32_t Width = 0, Height = 0;
};

ViewSize ViewSizeOf(const ConvertOptions& options) {
  ViewSize size;
  size.WidthText = options.WidthText.empty() ? "256" : options.WidthText;
  size.HeightText = options.HeightText.empty() ? "256" : options.HeightText;
  size.Width = SizeFromText("--width", size.WidthText);
  size.Height = SizeFromText("--height", size.HeightText);
  return size;
}

template <class Store>
void Convert(const ConvertOptions& options, Store& store, const StandardInput& standardInput, OperationLog& log,
             std::string& step, bool splitLarge) {
  store.IsParsed = CompileSource(options.Source, standardInput, store, log, step, splitLarge);
  if (!store.IsParsed) Fail(ConvertNothingDrawn, InputName(options.Source) + ": the source is empty: nothing to draw");

  const ViewSize size = ViewSizeOf(options);
  const std::int32_t width = size.Width;
  const std::int32_t height = size.Height;
  {
    // The picture View Texture leaves on a fresh surface, read for the saved region only: a
    // small picture costs no 2048 x 2048 surface (the files are the same bytes).
    const PictureColors picture = [&](std::int32_t y, std::int64_t x, std::int64_t count, std::uint32_t* colors) {
      ViewColors(store, width, y, x, count, colors);
    };
    try {
      if (options.BmpFile) {
        step = "writing " + Quoted(*options.BmpFile);
        WriteFile(*options.BmpFile, [&](ByteSink& sink) {
          if constexpr (std::is_same_v<Store, LowByteStore>) {
            // The file's bytes straight from the entries, without colours in between.
            WriteBitmapRows(sink, width, height,
                            [&](std::int32_t y, std::int64_t x, std::int64_t count, std::uint8_t* bgr0) {
                              ViewBitmapBytes(store, width, y, x, count, bgr0);
                            });
          } else {
            WriteBitmapColors(sink, width, height, picture);
          }
        });
      }
      if (options.PngFile) {
        step = "writing " + Quoted(*options.PngFile);
        WriteFile(*options.PngFile, [&](ByteSink& sink) { WritePngColors(sink, width, height, picture); });
      }
    } catch (const Exception& error) {
      // What is left after WriteFile has turned the sink's failures into file errors: a size
      // the writer refuses.
      Fail(ConvertNothingDrawn, ErrorBoxText(error.Message()));
    }
  }
  // The save reads the edits as the View left them, so with "256" in place of an empty text.
  if (options.TexFile) {
    step = "writing " + Quoted(*options.TexFile);
    SaveTexture(*options.TexFile, store, size.WidthText, size.HeightText, width, height, log);
  }
}

/// How one source's conversion ended: the exit code and, unless done, the message.
struct Outcome {
  int Code = ConvertDone;
  std::string Message;
};

/// Checks the outputs (when asked) and converts, turning every failure into its exit code and
/// message.
template <class Store>
Outcome ConvertCatching(const ConvertOptions& options, Store& store, const StandardInput& standardInput,
                        OperationLog& log, bool checkOutputs, bool splitLarge) {
  std::string step = "starting";
  try {
    if (checkOutputs) CheckOutputs(options, standardInput);
    Convert(options, store, standardInput, log, step, splitLarge);
    return {};
  } catch (const Failure& failure) {
    return {failure.Code, failure.Message};
  } catch (const std::bad_alloc&) {
    return {ConvertNothingDrawn, "out of memory while " + step};
  } catch (const std::length_error&) {
    return {ConvertNothingDrawn, "out of memory while " + step + " (more than one block can hold)"};
  } catch (const Exception& error) {
    return {ConvertNothingDrawn, ErrorBoxText(error.Message())};
  } catch (const std::exception& error) {
    return {ConvertNothingDrawn, error.what()};
  }
}

/// What one source of a run with an output folder leaves for the error stream.
struct SourceReport {
  int Code = ConvertDone;
  std::string Block;  // its log lines and message, each ended by "\n"
};

/// One source of a run with an output folder, on a store as fresh as a new process's. Its log
/// and message are kept for the reporting thread, so that the sources' blocks never mix.
SourceReport ConvertInBatch(const ConvertOptions& options, const BatchFile& file, FreshValueStore& store,
                            bool splitLarge) {
  // What a run on this source alone is asked (not a copy of every source's name: a run over
  // many sources would copy them all for each).
  ConvertOptions one;
  one.Source = file.Source;
  one.Sources = {file.Source};
  one.WidthText = options.WidthText;
  one.HeightText = options.HeightText;
  one.Quiet = options.Quiet;
  one.BmpFile = file.BmpFile;
  one.PngFile = file.PngFile;
  one.TexFile = file.TexFile;
  std::ostringstream block;
  StreamLog log(block, options.Quiet);
  log.LogLine("[i] Converting " + Quoted(file.Source));
  Outcome outcome;
  try {
    outcome = ConvertCatching(one, store.Renew(), StandardInput{}, log, false, splitLarge);
  } catch (const std::bad_alloc&) {
    outcome = {ConvertNothingDrawn, "out of memory while making a value store"};
  }
  if (outcome.Code != ConvertDone) {
    // Every message names its source; most do already.
    std::string message = std::move(outcome.Message);
    if (message.find(Quoted(file.Source)) == std::string::npos) message = Quoted(file.Source) + ": " + message;
    block << kProgram << ": " << message << '\n';
  }
  return {outcome.Code, block.str()};
}

/// mkdir -p: the folder and any parents missing. Empty when it is there, else why not.
std::string MakeFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error && std::filesystem::is_directory(folder, error)) return {};
  if (!error) error = std::make_error_code(std::errc::not_a_directory);
  return "cannot make the folder " + Quoted(folder) + ": " + error.message();
}

/// Several sources into a folder, on all the usable cores. Status: usage errors and a folder
/// that cannot be made end the run before any source is read; otherwise the highest status of
/// the sources (file error 3 over nothing drawn 1 over done 0).
int RunBatch(const ConvertOptions& options, std::ostream& err) {
  const BatchPlan plan = PlanBatch(options);
  if (!plan.Error.empty()) {
    err << kProgram << ": " << plan.Error << '\n';
    return ConvertUsageError;
  }
  // A size text that is no number would fail every source alike: said once, before any.
  try {
    ViewSizeOf(options);
  } catch (const Failure& failure) {
    err << kProgram << ": " << failure.Message << '\n';
    return failure.Code;
  }
  if (const std::string error = MakeFolder(*options.OutDir); !error.empty()) {
    err << kProgram << ": " << error << '\n';
    return ConvertFileError;
  }

  // At most 64 at once: the writers' cleanup on a signal keeps the names of 64 temporaries, and
  // each thread has one at a time (more threads would also only share the disk).
  constexpr unsigned kMostWorkers = 64;
  const unsigned workers = std::min(options.Jobs != 0 ? options.Jobs : UsableProcessors(), kMostWorkers);
  const std::size_t count = plan.Files.size();
  std::vector<std::unique_ptr<FreshValueStore>> stores(std::min<std::size_t>(std::max(1u, workers), count));
  std::vector<SourceReport> reports(count);
  int worst = ConvertDone;
  RunOrderedJobs(
      count, workers,
      [&](std::size_t job, unsigned worker) {
        try {
          if (!stores[worker]) stores[worker] = std::make_unique<FreshValueStore>();
          reports[job] = ConvertInBatch(options, plan.Files[job], *stores[worker], workers <= 1);
        } catch (const std::bad_alloc&) {
          reports[job] = {ConvertNothingDrawn,
                          std::string(kProgram) + ": " + Quoted(plan.Files[job].Source) + ": out of memory\n"};
        }
      },
      [&](std::size_t job) {
        SourceReport& report = reports[job];
        err << report.Block;
        err.flush();
        worst = std::max(worst, report.Code);
        report.Block = std::string();
      });
  return worst;
}

int Run(const std::vector<std::string>& args, const StandardInput& standardInput, std::ostream& out,
        std::ostream& err) {
  // The other direction, picture to source, and the image array reader have options of their own;
  // they read standard input as a stream.
  // Whole trees are read from files only.
  if (IsTreeRequest(args)) return RunTreeRequest(args, out, err);
  if (IsToCRequest(args) || IsDecodeRequest(args)) {
    std::istream& in = standardInput.Stream != nullptr ? *standardInput.Stream : std::cin;
    return IsToCRequest(args) ? RunToC(args, in, out, err) : RunDecodeRequest(args, in, out, err);
  }
  const ArgumentParse parse = ParseConvertArguments(args);
  if (!parse.Error.empty()) {
    err << kProgram << ": " << parse.Error << "\nTry '" << kProgram << " --help'.\n";
    return ConvertUsageError;
  }
  const ConvertOptions& options = parse.Options;
  if (options.Help || options.Version) {
    // The text is the whole job here: one that does not arrive is a failed write, not success.
    const std::string failure = WriteStandardOutput(out, [&](std::ostream& stream) {
      if (options.Help)
        stream << ConvertUsage();
      else
        stream << kProgram << ' ' << QUORVEL_VERSION << '\n';
    });
    if (failure.empty()) return ConvertDone;
    err << kProgram << ": " << failure << '\n';
    return ConvertFileError;
  }
  if (options.OutDir) return RunBatch(options, err);
  StreamLog log(err, options.Quiet);
  const Outcome outcome = ConvertCatching(options, ConverterStore(), standardInput, log, true, true);
  // A source that states a picture [ Compile ] does not draw (LVGL, XBM, ...) says how to draw it.
  if (!options.Quiet && options.Source != "-" && outcome.Code != ConvertFileError &&
      outcome.Code != ConvertUsageError) {
    try {
      if (const std::string note = StatedPictureNote(options.Source); !note.empty()) err << note << '\n';
    } catch (const std::exception&) {
      // No memory to read it again: a note is no part of the job.
    }
  }
  if (outcome.Code != ConvertDone) err << kProgram << ": " << outcome.Message << '\n';
  return outcome.Code;
}

}  // namespace

int RunConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  return Run(args, StandardInput{&in, 0}, out, err);
}

int RunConverter(const std::vector<std::string>& args, int inputDescriptor, std::ostream& out, std::ostream& err) {
  return Run(args, StandardInput{nullptr, inputDescriptor}, out, err);
}

}  // namespace quorvel
