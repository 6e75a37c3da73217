// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "OperationLog.h"
#include "ValueStore.h"

namespace quorvel {

/// One Compile pass over the editor's plain text, with its progress lines: the banner, the
/// reset of the store, the empty-source message, the scan and the totals. Returns true when
/// the pass completed (ValueCount set), false when the text is empty. A conversion error
/// propagates with the entries before it stored and ValueCount as it was. Leaves IsParsed to
/// the caller.
bool RunCompilePass(ValueStore& store, std::u16string_view editorText, OperationLog& log);
/// The same, giving the text to the store: it becomes SourceText without a second copy of a
/// large source.
bool RunCompilePassConsuming(ValueStore& store, std::u16string&& editorText, OperationLog& log);

/// The notice written when a source has more separators than the store has entries.
std::string DroppedValuesNotice(std::int64_t separators);

}  // namespace quorvel
