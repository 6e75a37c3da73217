#include "Converter.h"

#include "DecodeCommand.h"
#include "DecodeOptions.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <optional>

#include "AnsiCodePage.h"
#include "BitmapFile.h"
#include "CompilePass.h"
#include "ConvertOptions.h"
#include "DeferredFileSink.h"
#include "Errors.h"
#include "IntConvert.h"
#include "PngFile.h"
#include "SourceInput.h"
#include "SourceLoader.h"
#include "StreamLog.h"
#include "Surface.h"
#include "TextureFile.h"
#include "TextureView.h"
#include "ValueStore.h"

namespace quorvel {

namespace {

constexpr const char* kProgram = "quorvel-convert";

/// Ends the run: the exit code and the message for the error stream.
struct Failure {
  int Code;
  std::string Message;
};

[[noreturn]] void Fail(int code, std::string message) { throw Failure{code, std::move(message)}; }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string Reason(int error) {
  // FileSink's own number for a write that moved fewer bytes than asked; no errno says why.
  if (error == FileSink::ShortWriteError) return "short write (disk full?)";
  return std::strerror(error);
}

/// The scanner's messages are ANSI bytes; a terminal wants UTF-8.
std::string AnsiToUtf8(const std::string& ansi) {
  std::string utf8;
  for (const char16_t unit : AnsiToUtf16(ansi)) {
    if (unit < 0x80) {
      utf8 += static_cast<char>(unit);
    } else if (unit < 0x800) {
      utf8 += static_cast<char>(0xC0 | (unit >> 6));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (unit >> 12));
      utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return utf8;
}

std::string SourceName(const std::string& source) { return source == "-" ? "standard input" : Quoted(source); }

/// Load From File: the editor text the source gives.
std::u16string LoadSource(const std::string& source, std::istream& in) {
  const SourceInput input = source == "-" ? SourceInput::FromStream(in) : SourceInput::FromFile(source);
  if (input.Error() != 0) Fail(ConvertFileError, "cannot read " + SourceName(source) + ": " + Reason(input.Error()));
  std::optional<std::u16string> text = DecodeSourceBytes(input.Bytes());
  if (!text)
    Fail(ConvertFileError, "cannot read " + SourceName(source) + ": it holds a NUL byte, so it is no source text");
  return std::move(*text);
}

[[noreturn]] void FailSink(const DeferredFileSink& sink) {
  const char* verb = sink.FailedStep() == DeferredFileSink::Step::Create ? "cannot create " : "cannot write ";
  Fail(ConvertFileError, verb + Quoted(sink.FileName()) + ": " + Reason(sink.LastError()));
}

/// Runs a writer into the file; a refused write becomes a file error that says why.
void WriteFile(const std::string& fileName, const std::function<void(ByteSink&)>& write) {
  DeferredFileSink sink(fileName);
  try {
    write(sink);
  } catch (const EWriteError&) {
    if (sink.FailedStep() != DeferredFileSink::Step::None) FailSink(sink);
    throw;
  }
  if (!sink.Finish()) FailSink(sink);
}

/// The texture save reads the two texts itself, as the button does; width and height are the
/// values the view converted them to, for the messages.
void SaveTexture(const std::string& fileName, const std::string& widthText, const std::string& heightText,
                 std::int32_t width, std::int32_t height, OperationLog& log) {
  TextureSaveResult result;
  try {
    result = SaveTextureFile(fileName, Store(), widthText, heightText, log, {});
  } catch (const EInOutError& error) {
    Fail(ConvertFileError, "cannot write " + Quoted(fileName) + ": " + error.Message());
  }
  switch (result.Outcome) {
    case TextureSaveOutcome::Completed:
      return;
    case TextureSaveOutcome::NotParsed:
      Fail(ConvertNothingDrawn, "cannot save the texture before parsing");
    case TextureSaveOutcome::TooLarge:
      Fail(ConvertNothingDrawn, "cannot save the texture: " + std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels need more than 2147483647 bytes");
    case TextureSaveOutcome::OpenFailed:
      Fail(ConvertFileError, "cannot create " + Quoted(fileName) + ": " + Reason(result.Error));
    case TextureSaveOutcome::WriteFailed:
      Fail(ConvertFileError, "cannot write " + Quoted(fileName) + ": " + Reason(result.Error));
  }
}

std::int32_t SizeFromText(const char* option, const std::string& text) {
  try {
    return StrToInt(text);
  } catch (const EConvertError& error) {
    Fail(ConvertNothingDrawn, std::string(option) + ": " + ErrorBoxText(error.Message()));
  }
}

void Convert(const ConvertOptions& options, std::istream& in, OperationLog& log) {
  ValueStore& store = Store();
  {
    // Compile. The loaded text becomes the store's SourceText, so a large source is held once.
    std::u16string text = LoadSource(options.Source, in);
    try {
      store.IsParsed = RunCompilePassConsuming(store, std::move(text), log);
    } catch (const EConvertError& error) {
      Fail(ConvertNothingDrawn, SourceName(options.Source) + ": " + AnsiToUtf8(ErrorBoxText(error.Message())));
    }
  }
  if (!store.IsParsed) Fail(ConvertNothingDrawn, SourceName(options.Source) + ": the source is empty: nothing to draw");

  // View Texture: an empty edit becomes "256", the width is converted before the height.
  const std::string widthText = options.WidthText.empty() ? "256" : options.WidthText;
  const std::string heightText = options.HeightText.empty() ? "256" : options.HeightText;
  const std::int32_t width = SizeFromText("--width", widthText);
  const std::int32_t height = SizeFromText("--height", heightText);
  {
    Surface surface;
    DrawTextureView(surface, store, width, SurfaceSize, SurfaceSize);
    try {
      if (options.BmpFile)
        WriteFile(*options.BmpFile, [&](ByteSink& sink) { WriteBitmap(sink, surface, width, height); });
      if (options.PngFile) WriteFile(*options.PngFile, [&](ByteSink& sink) { WritePng(sink, surface, width, height); });
    } catch (const Exception& error) {
      // What is left after WriteFile has turned the sink's failures into file errors: a size
      // the writer refuses.
      Fail(ConvertNothingDrawn, ErrorBoxText(error.Message()));
    }
  }
  // The save reads the edits as the View left them, so with "256" in place of an empty text.
  if (options.TexFile) SaveTexture(*options.TexFile, widthText, heightText, width, height, log);
}

}  // namespace

int RunConverter(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (IsDecodeRequest(args)) return RunDecodeRequest(args, in, out, err);  // the image array reader
  const ArgumentParse parse = ParseConvertArguments(args);
  if (!parse.Error.empty()) {
    err << kProgram << ": " << parse.Error << "\nTry '" << kProgram << " --help'.\n";
    return ConvertUsageError;
  }
  const ConvertOptions& options = parse.Options;
  if (options.Help) {
    out << ConvertUsage();
    return ConvertDone;
  }
  if (options.Version) {
    out << kProgram << ' ' << QUORVEL_VERSION << '\n';
    return ConvertDone;
  }
  StreamLog log(err, options.Quiet);
  try {
    Convert(options, in, log);
    return ConvertDone;
  } catch (const Failure& failure) {
    err << kProgram << ": " << failure.Message << '\n';
    return failure.Code;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return ConvertNothingDrawn;
  } catch (const Exception& error) {
    err << kProgram << ": " << ErrorBoxText(error.Message()) << '\n';
    return ConvertNothingDrawn;
  } catch (const std::exception& error) {
    err << kProgram << ": " << error.what() << '\n';
    return ConvertNothingDrawn;
  }
}

}  // namespace quorvel
