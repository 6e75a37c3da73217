// SPDX-License-Identifier: GPL-3.0-or-later
#include "TPixelInspector.h"

#include <QFormLayout>

namespace quorvel {

TPixelInspector::TPixelInspector(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PixelInspector"));
  setAccessibleName(QStringLiteral("Pixel inspector"));
  auto* form = new QFormLayout(this);
  form->setContentsMargins(4, 4, 4, 4);
  // Each row's value label takes its object name from name; its accessible name is the caption
  // without the colon, so "Pixel :" becomes "Pixel".
  const auto add = [&](const char* name, const QString& caption) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(QString(caption).remove(QLatin1Char(':')).trimmed());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, label);
    return label;
  };
  // The order of these calls is the order of the rows in the form.
  LabelPosition = add("LabelPosition", QStringLiteral("Pixel :"));
  LabelColour = add("LabelColour", QStringLiteral("Colour :"));
  LabelValue = add("LabelValue", QStringLiteral("Value :"));
  LabelFields = add("LabelFields", QStringLiteral("Fields :"));
  LabelBit = add("LabelBit", QStringLiteral("Bit :"));
  LabelPalette = add("LabelPalette", QStringLiteral("Palette :"));
  LabelLiteral = add("LabelLiteral", QStringLiteral("Literal :"));
  // Clear shows empty facts, so every row starts out with the dash.
  Clear();
}

void TPixelInspector::Show(const Facts& facts) {
  // An empty field shows a dash rather than a blank row, and every label is rewritten, so nothing
  // from the previous pixel remains.
  const QString none = QStringLiteral("—");
  const auto put = [&](QLabel* label, const QString& text) { label->setText(text.isEmpty() ? none : text); };
  put(LabelPosition, facts.Position);
  put(LabelColour, facts.Colour);
  put(LabelValue, facts.Value);
  put(LabelFields, facts.Fields);
  put(LabelBit, facts.Bit);
  put(LabelPalette, facts.Palette);
  put(LabelLiteral, facts.Literal);
}

}  // namespace quorvel
