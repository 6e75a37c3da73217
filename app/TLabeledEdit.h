// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QLineEdit>

namespace quorvel {

/// A single-line edit with its label on the left, 3 px away and centred on it vertically.
class TLabeledEdit : public QLineEdit {
  Q_OBJECT
public:
  TLabeledEdit(QWidget* parent, const QString& labelText, const QRect& bounds);

  QLabel* EditLabel;
};

}  // namespace quorvel
