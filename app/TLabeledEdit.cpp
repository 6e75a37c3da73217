// SPDX-License-Identifier: GPL-3.0-or-later
#include "TLabeledEdit.h"

namespace quorvel {

// Adds the label to the parent rather than to the edit, so it can sit outside the edit's own
// bounds.
TLabeledEdit::TLabeledEdit(QWidget* parent, const QString& labelText, const QRect& bounds) : QLineEdit(parent) {
  setGeometry(bounds);
  EditLabel = new QLabel(labelText, parent);
  EditLabel->adjustSize();
  // Puts the label's right edge 3 px left of the edit and centres it vertically; adjustSize above
  // gives the width this needs.
  EditLabel->move(bounds.left() - 3 - EditLabel->width(), bounds.top() + (bounds.height() - EditLabel->height()) / 2);
  EditLabel->setBuddy(this);
}

}  // namespace quorvel
