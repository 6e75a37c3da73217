// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

/// Records the largest single request made through operator new while it is alive, so that a
/// test can show a call's memory stays bounded whatever sizes its input claims. The test
/// program's operator new and delete are replaced for this (plain malloc and free underneath).
/// Watches do not nest.
class AllocationWatch {
public:
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  /// The largest request since construction, in bytes; 0 when nothing was allocated.
  std::size_t LargestRequest() const;
};
