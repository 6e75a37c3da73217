// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextureFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Errors.h"
#include "IntConvert.h"
#include "IoErrors.h"
#include "LittleEndian.h"
#include "ReplacingFileSink.h"

namespace quorvel {

namespace {

constexpr std::uint64_t BytesPerPixel = 3;

std::string Hex8(int code) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
  return text;
}

std::string NameWithoutFolder(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

/// A short write already carries the run-time's number; an errno is mapped onto it.
int InOutCodeOf(int sinkError) {
  return sinkError == ReplacingFileSink::ShortWriteError ? ioDiskFull : InOutCodeFromErrno(sinkError);
}

}  // namespace

std::uint64_t TextureBodyBytes(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return 0;
  // At most (2^31 - 1)^2 * 3 < 2^64: no overflow in unsigned 64 bits.
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * BytesPerPixel;
}

std::array<std::uint8_t, 8> TextureHeader(std::int32_t width, std::int32_t height) {
  std::array<std::uint8_t, 8> h{};
  PutLE32(h.data() + 0, static_cast<std::uint32_t>(width));   // W as read, sign and all
  PutLE32(h.data() + 4, static_cast<std::uint32_t>(height));  // H as read
  return h;
}

namespace {

/// Pixel k of the walk lands at (k mod W, k div W), that is at offset 3k, and is dropped from
/// row H on: the body is the first min(PixelCount, W x H) pixels in order, then zeros.
template <class Store>
std::uint64_t PlacedBytes(const Store& store, std::int32_t width, std::int32_t height) {
  return width < 1 || height < 1
             ? 0
             : BytesPerPixel *
                   std::min<std::uint64_t>(static_cast<std::uint64_t>(store.PixelCount()),
                                           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height));
}

}  // namespace

void FillTextureBody(const LowByteStore& store, std::int32_t width, std::int32_t height, std::uint64_t offset,
                     std::uint8_t* out, std::size_t size) {
  // Pixel k's bytes are entries 3k, 3k + 1 and 3k + 2, so body byte j is entry j (0 from
  // MaxValues on) while j is placed.
  const std::uint64_t stored = std::min<std::uint64_t>(PlacedBytes(store, width, height), MaxValues);
  const std::size_t copied =
      offset < stored ? static_cast<std::size_t>(std::min<std::uint64_t>(stored - offset, size)) : 0;
  if (copied != 0) std::memcpy(out, store.ValueBuffer + offset, copied);
  std::memset(out + copied, 0, size - copied);
}

void FillTextureBody(const ValueStore& store, std::int32_t width, std::int32_t height, std::uint64_t offset,
                     std::uint8_t* out, std::size_t size) {
  const std::uint64_t placedBytes = PlacedBytes(store, width, height);
  std::size_t i = 0;
  while (i < size && offset + i < placedBytes) {
    const std::uint64_t at = offset + i;
    const Rgb rgb = store.Pixel(static_cast<std::int32_t>(at / BytesPerPixel));
    const std::uint8_t parts[BytesPerPixel] = {rgb.r, rgb.g, rgb.b};
    for (std::uint64_t part = at % BytesPerPixel; part < BytesPerPixel && i < size && offset + i < placedBytes; ++part)
      out[i++] = parts[part];
  }
  if (i < size) std::memset(out + i, 0, size - i);
}

std::vector<std::uint8_t> BuildTextureBody(const ValueStore& store, std::int32_t width, std::int32_t height) {
  const std::uint64_t length = TextureBodyBytes(width, height);
  if (length > MaxTextureBodyBytes) throw std::length_error("texture body over 2147483647 bytes");
  std::vector<std::uint8_t> body(length);
  FillTextureBody(store, width, height, 0, body.data(), body.size());
  return body;
}

namespace {

template <class Store>
TextureSaveResult SaveStoreTexture(const std::string& fileName, const Store& store, std::string_view widthText,
                                   std::string_view heightText, OperationLog& log,
                                   const std::function<void()>& showOperationPage, TextureFailureKeeps keeps) {
  const auto showPage = [&] {
    if (showOperationPage) showOperationPage();
  };
  if (!store.IsParsed) {
    showPage();
    log.LogLine("[!] Can not save texture before parsing .");
    return {TextureSaveOutcome::NotParsed};
  }
  showPage();
  log.LogLine("[i] Saving Texture binary file ...");
  const std::int32_t width = StrToInt(widthText);
  const std::int32_t height = StrToInt(heightText);
  if (TextureBodyBytes(width, height) > MaxTextureBodyBytes) {
    log.LogLine("[!] Can not save texture : " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels need more than 2147483647 bytes .");
    return {TextureSaveOutcome::TooLarge};
  }
  // The body is made block by block as it goes out: memory stays one block whatever the size.
  const std::uint64_t bodyBytes = TextureBodyBytes(width, height);
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(bodyBytes, TextureWriteBlockBytes)));

  // The bytes go to a temporary that takes the name at the end; a failure leaves what `keeps`
  // says: the windows keep what was written, as a file written in place would.
  ReplacingFileSink file(fileName, keeps == TextureFailureKeeps::WhatWasWritten
                                       ? ReplacingFileSink::OnFailure::KeepWhatWasWritten
                                       : ReplacingFileSink::OnFailure::KeepOldFile);
  if (!file.Create()) return {TextureSaveOutcome::OpenFailed, file.LastError(), file.Cause()};

  const auto header = TextureHeader(width, height);
  for (std::size_t field = 0; field < header.size(); field += 4) {
    if (!file.Write(header.data() + field, 4)) {
      const int code = InOutCodeOf(file.LastError());
      const int cause = file.Cause();
      file.Abandon();
      throw ETextureWriteError(code, cause);
    }
  }
  // Blocks instead of one byte per write: a 2048 x 2048 body is 192 writes, not 12 million.
  for (std::uint64_t at = 0; at < bodyBytes; at += TextureWriteBlockBytes) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(TextureWriteBlockBytes, bodyBytes - at));
    FillTextureBody(store, width, height, at, block.data(), size);
    if (!file.Write(block.data(), size)) {
      log.LogLine("[!] ERROR : Can not write data to disk ! ");
      const int error = file.LastError();
      const int cause = file.Cause();
      log.LogLine("[!] ERROR = 0x" + Hex8(error));
      file.Abandon();
      return {TextureSaveOutcome::WriteFailed, error, cause};
    }
  }
  if (!file.Finish()) throw ETextureWriteError(InOutCodeOf(file.LastError()), file.Cause());
  log.LogLine("[i] Completed writing to " + NameWithoutFolder(fileName));
  return {TextureSaveOutcome::Completed};
}

}  // namespace

TextureSaveResult SaveTextureFile(const std::string& fileName, const ValueStore& store, std::string_view widthText,
                                  std::string_view heightText, OperationLog& log,
                                  const std::function<void()>& showOperationPage, TextureFailureKeeps keeps) {
  return SaveStoreTexture(fileName, store, widthText, heightText, log, showOperationPage, keeps);
}

TextureSaveResult SaveTextureFile(const std::string& fileName, const LowByteStore& store, std::string_view widthText,
                                  std::string_view heightText, OperationLog& log,
                                  const std::function<void()>& showOperationPage, TextureFailureKeeps keeps) {
  return SaveStoreTexture(fileName, store, widthText, heightText, log, showOperationPage, keeps);
}

}  // namespace quorvel
