// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ValueStore.h"

namespace quorvel {

/// The text a pass scans, made from the editor's plain text: every line break (CR LF, LF or
/// CR) becomes CR LF, and the text goes through the ANSI code page and back, so a character
/// the code page lacks becomes '?'.
std::u16string PrepareSourceText(std::u16string_view editorText);
/// The same, reusing the given text's storage where its capacity allows (no copy of a large
/// source is then made).
std::u16string PrepareSourceTextInPlace(std::u16string&& editorText);

/// The value of one literal's digits (ANSI bytes). Empty or longer than 8 bytes gives 0; the
/// digits are read as an unsigned 32-bit number and returned with its bits unchanged.
/// Raises EConvertError "'$<lower-cased token>' is not a valid integer value" for a byte that
/// is no hexadecimal digit.
std::int32_t HexTokenToValue(std::string_view token);

struct ScanResult {
  std::int32_t Count = 0;       // values stored: min(Separators, MaxValues)
  std::int64_t Separators = 0;  // every "," and "}" met
  bool Dropped() const { return Separators > MaxValues; }
  /// The result of a scan that met `separators` separators.
  static ScanResult Of(std::int64_t separators) {
    return {separators < MaxValues ? static_cast<std::int32_t>(separators) : MaxValues, separators};
  }
};

/// Scans `text` by the class of each unit's low 8 bits and stores HexTokenToValue(token) at
/// every separator in store.ValueBuffer[0..]. Separators past MaxValues store nothing. Touches
/// neither ValueCount nor IsParsed. A conversion error ends the scan at that separator with
/// the entries before it stored, and propagates.
ScanResult ScanHexLiterals(std::u16string_view text, ValueStore& store);

}  // namespace quorvel
