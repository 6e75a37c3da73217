// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "RtfReader.h"

namespace quorvel {

/// Judges, piece by piece as they are read, whether a source's bytes can be compiled as they
/// are: every byte ASCII and none NUL, and no "{\rtf" at the start (the editor would show the
/// document's visible text). Such bytes are the editor's text unit for unit, whichever way it
/// reads them (UTF-8, the code page), and the text a pass scans differs from them only by the
/// CR or LF each lone line break gains. Also counts that scanned length.
class AsciiSourceCheck {
public:
  /// `atStart`: the bytes fed start the source. Otherwise they continue it after a separator
  /// (for a part judged on its own), and their first bytes are no document's signature.
  explicit AsciiSourceCheck(bool atStart = true) : signatureDone_(!atStart) {}

  /// Judges the next bytes. False, from the first byte that disqualifies the source on, and
  /// for every later call; the counts then stand where they stopped.
  bool Feed(std::string_view bytes);

  /// Whether every byte fed so far qualifies and the source, ending here, is no RTF document.
  bool Eligible() const { return eligible_; }

  /// The length of the text a pass scans: the bytes fed, plus one for each CR not followed by
  /// LF and each LF not preceded by CR (a CR at the very end counts as lone).
  std::uint64_t ScannedLength() const { return bytes_ + lineBreaks_ - 2 * pairs_; }

private:
  bool eligible_ = true;
  std::size_t signatureSeen_ = 0;  // leading bytes that match the signature
  bool signatureDone_ = false;     // the leading bytes are judged
  bool lastWasCr_ = false;
  std::uint64_t bytes_ = 0;
  std::uint64_t lineBreaks_ = 0;  // every CR and every LF
  std::uint64_t pairs_ = 0;       // CR LF pairs
};

}  // namespace quorvel
