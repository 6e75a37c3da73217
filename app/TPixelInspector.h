// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QWidget>

namespace quorvel {

/// What one pixel is: where it is, its colour, the value its bits make with that value's
/// fields, the bit it is for formats below a byte, the palette entry for indexed formats and
/// where its literal is.
class TPixelInspector : public QWidget {
  Q_OBJECT
 public:
  explicit TPixelInspector(QWidget* parent = nullptr);

  struct Facts {
    QString Position, Colour, Value, Fields, Bit, Palette, Literal;
  };

  QLabel* LabelPosition;
  QLabel* LabelColour;
  QLabel* LabelValue;
  QLabel* LabelFields;
  QLabel* LabelBit;
  QLabel* LabelPalette;
  QLabel* LabelLiteral;

  void Show(const Facts& facts);
  void Clear() { Show({}); }
};

}  // namespace quorvel
