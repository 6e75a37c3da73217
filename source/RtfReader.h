// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

/// How every RTF document starts.
inline constexpr std::string_view kRtfSignature = "{\\rtf";

/// The visible text of an RTF document, as the source editor shows it after loading it as rich
/// text; nothing when the bytes are not a well-formed RTF document.
///
/// Well-formed means: the bytes start with "{\rtf", every group is closed, the outer group
/// closes exactly once, only blanks, line breaks, NULs or ^Z follow it, and no control word or
/// \binN data runs past the end.
///
/// Text: \par, \line, \sect, \page and \row give CR LF; \tab, \cell and \nestcell a TAB; \'hh and
/// plain bytes go through Windows-1252 whatever \ansicpg says; \uN gives its UTF-16 unit (N is
/// signed 16-bit; a negative N adds 65536) and skips the next \ucN characters (per group,
/// 1 by default); \~ is U+00A0, \_ U+2011, \- is dropped; \emdash, \bullet, the quote words and
/// their kin give their characters. Line breaks in the RTF bytes themselves are not text.
/// Destinations that hold no body text (font, colour and style tables, \info, \pict, \object,
/// headers and footers, footnotes, field instructions, any \*\ group, ...) are skipped whole.
///
/// Runs in time linear in the input and without recursion, whatever the group depth.
std::optional<std::u16string> RtfToText(std::string_view bytes);

}  // namespace quorvel
