// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The resources live in a static library, and nothing in the program refers to a symbol of
// theirs, so the linker would drop them: call this once, before the first ":/" path is read.
void InitQuorvelResources();
