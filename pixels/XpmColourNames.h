// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "PixelImage.h"

namespace quorvel::pixels {

/// The X11 colour of a name, given in lower case without blanks ("darkslategray"): the names
/// XPM files use, "gray0" .. "gray100" (and "grey") included. nullopt for an unknown name.
std::optional<Rgba> X11Colour(std::string_view name);

}  // namespace quorvel::pixels
