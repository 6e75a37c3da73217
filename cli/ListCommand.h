// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string_view>

#include "Declarations.h"
#include "ImageFinder.h"

namespace quorvel {

/// Prints one line per array found (name, line, element type and count, what auto would use
/// and why), the array --decode would draw marked with '*'.
void PrintArrayList(std::ostream& out, const csource::SourceDeclarations& decls, const pixels::FindResult& found);

/// The same as one JSON document.
void PrintArrayJson(std::ostream& out, std::string_view source, const csource::SourceDeclarations& decls,
                    const pixels::FindResult& found);

/// Both as the findings come, for sources of more arrays than their findings' memory allows.
void PrintArrayList(std::ostream& out, const csource::SourceDeclarations& decls, const pixels::FindingsInOrder& found);
void PrintArrayJson(std::ostream& out, std::string_view source, const csource::SourceDeclarations& decls,
                    const pixels::FindingsInOrder& found);

}  // namespace quorvel
