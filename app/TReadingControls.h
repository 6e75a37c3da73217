// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <functional>
#include <string>

#include "ArrayCatalog.h"

namespace quorvel {

/// How the chosen array is read, as a raw image tool asks it: the pixel format (each with its
/// one-line description, narrowed by a filter), width, height, row stride and byte order.
/// Height follows width from the element count until the user types one.
class TReadingControls : public QWidget {
  Q_OBJECT
 public:
  explicit TReadingControls(QWidget* parent = nullptr);

  QLineEdit* FormatFilter;
  QComboBox* ComboFormat;
  QSpinBox* SpinWidth;
  QSpinBox* SpinHeight;
  QSpinBox* SpinStride;
  QCheckBox* CheckSwapBytes;

  /// The height the elements fill at a view's width; 0 when it cannot be said.
  std::function<int(const ArrayView&)> HeightFor;

  /// What the controls say now, with Swap bytes applied to the format.
  ArrayView View() const;
  /// Shows what was found for a newly chosen array; its height then follows the width again.
  void Fill(const ArrayRow& row);
  /// As Fill, then a view chosen elsewhere (the main window's Arrays page); its height counts
  /// as typed where it is not the one the width gives.
  void Fill(const ArrayRow& row, const ArrayView& view);
  bool HeightTyped() const { return heightTyped_; }
  /// One pixel narrower (-1) or wider (+1), the height following.
  void StepWidth(int delta);

 signals:
  /// The user changed how the array is read.
  void Changed();

 private:
  void ApplyFilter(const QString& filter);
  void UserChanged(bool widthOrFormat);
  QString FormatShown() const;

  std::string foundFormat_;  // what "auto" stands for, for Swap bytes
  bool heightTyped_ = false;
  bool filling_ = false;
};

}  // namespace quorvel
