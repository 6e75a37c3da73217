// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompileNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "CSourceReader.h"
#include "ImageFinder.h"

namespace quorvel {

namespace {

constexpr std::size_t kEndBytes = std::size_t{64} << 10;

// Words of the statements the reader takes a picture's format from.
constexpr std::string_view kStatementWords[] = {
    "lv_img_dsc_t",
    "lv_image_dsc_t",
    "LV_IMG_CF_",
    "LV_COLOR_FORMAT_",  // LVGL descriptors
    "_bits",             // XBM
    "XPM",
    "xpm",  // XPM
    "header_data",
    "pixel_data",
    "BYTES_PER_PIXEL",  // GIMP
    "GdkPixdata",
    "pixdata_type",  // gdk-pixbuf
    "_FORMAT",       // raylib
};

/// pread until count bytes or the end; false on a read error.
bool ReadAt(int fd, std::string& into, std::size_t count, off_t at) {
  into.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, into.data() + got, count - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(got);
  return true;
}

/// How a command line shows a file name: as it is when the shell leaves it alone, else quoted.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./-+,:@%") == std::string::npos;
  if (plain && text.front() != '-') return text;
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

/// "LVGL RGB565 image 'hills'" and the name its picture file gets, from where the format came from.
struct Kind {
  std::string Words;
  std::string Name;
};

Kind KindOf(const pixels::ImageCandidate& c, const std::string& arrayName) {
  const std::string& from = c.FormatFrom;
  Kind kind{"", arrayName};
  if (const std::size_t cf = from.find(".header.cf = "); cf != std::string::npos && from.starts_with("descriptor ")) {
    // "descriptor hills .header.cf = LV_COLOR_FORMAT_RGB565 ...": the descriptor's name and LVGL's.
    kind.Name = from.substr(11, from.find(' ', 11) - 11);
    std::string format = from.substr(cf + 13);
    format = format.substr(0, format.find(' '));
    for (std::string_view prefix : {"LV_COLOR_FORMAT_", "LV_IMG_CF_"})
      if (format.starts_with(prefix)) format.erase(0, prefix.size());
    kind.Words = "an LVGL " + format + " image";
  } else if (c.Kind == pixels::ImageKind::Container && c.Container) {
    kind.Words = "a " + std::string(c.Container->Name) + " file";
  } else if (c.Kind == pixels::ImageKind::Xpm) {
    kind.Words = "an XPM image";
  } else if (c.Kind == pixels::ImageKind::GimpHeader || from.starts_with("GIMP")) {
    kind.Words = "a GIMP image";
  } else if (from.starts_with("XBM")) {
    kind.Words = "an XBM bitmap";
  } else {
    kind.Words = std::string(c.Layout.Format ? "an image of " + std::string(c.Layout.Format->Name) : "an image");
  }
  return kind;
}

}  // namespace

bool MayStatePicture(std::string_view bytes) {
  for (std::string_view word : kStatementWords)
    if (bytes.find(word) != std::string_view::npos) return true;
  return false;
}

std::string StatedPictureNote(const std::string& sourcePath) {
  int fd;
  do {
    fd = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size == 0 || size > kMostNoteSourceBytes) return {};

  std::string ends;
  if (!ReadAt(fd, ends, static_cast<std::size_t>(std::min<std::uint64_t>(size, 2 * kEndBytes)), 0)) return {};
  if (size > 2 * kEndBytes) {
    std::string tail;
    if (!ReadAt(fd, tail, kEndBytes, static_cast<off_t>(size - kEndBytes))) return {};
    ends.resize(kEndBytes);
    ends += '\n';
    ends += tail;
  }
  if (!MayStatePicture(ends)) return {};

  std::string text;
  if (!ReadAt(fd, text, static_cast<std::size_t>(size), 0)) return {};
  const csource::SourceDeclarations decls = csource::ReadCSource(text);
  const pixels::FindResult found = pixels::FindImages(decls, text, pixels::FindRequest{});
  if (!found.Error.empty() || found.Chosen < 0) return {};
  const pixels::ArrayFinding& finding = found.Arrays[static_cast<std::size_t>(found.Chosen)];
  if (finding.Candidates.empty() || !finding.Problem.empty()) return {};
  const pixels::ImageCandidate& c = finding.Candidates.front();
  // Stated by the source, and something [ Compile ] does not draw as it is: its own bytes of
  // R, G, B are the one picture it draws right.
  if (c.Kind == pixels::ImageKind::Refused || c.Confidence < 0.9) return {};
  if (c.Kind == pixels::ImageKind::Raw && c.Layout.Format && c.Layout.Format->Name == "rgb888" &&
      finding.ElementBits == 8 && c.Layout.OffsetBytes == 0)
    return {};
  const Kind kind = KindOf(c, finding.Name);
  int width = c.Layout.Width, height = c.Layout.Height;
  if (c.Container && (width <= 0 || height <= 0)) width = c.Container->Width, height = c.Container->Height;
  std::string note = "note: '" + sourcePath + "' declares " + kind.Words + " '" + kind.Name + "'";
  if (width > 0 && height > 0) note += " " + std::to_string(width) + " x " + std::to_string(height);
  std::string png;
  for (const char ch : kind.Name) png += (ch == '/' || ch == ' ' || ch == '[' || ch == ']') ? '_' : ch;
  note += "; to draw it: quorvel-convert --decode " + ShellWord(sourcePath) + " --png " + ShellWord(png + ".png");
  return note;
}

}  // namespace quorvel
