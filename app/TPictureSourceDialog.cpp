// SPDX-License-Identifier: GPL-3.0-or-later
#include "TPictureSourceDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

#include "PixelFormat.h"
#include "SourceWriter.h"

namespace quorvel {

std::function<std::optional<TPictureSourceDialog::Answer>(const TPictureSourceDialog&)> TPictureSourceDialog::Script;

std::optional<TPictureSourceDialog::Answer> TPictureSourceDialog::RunWindow(QWidget* parent) const {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Picture to Source"));
  auto* form = new QFormLayout(&dialog);
  form->addRow(new QLabel(QStringLiteral("%1 (%2 x %3) is a picture. Write it as C source:")
                              .arg(PictureName)
                              .arg(PictureWidth)
                              .arg(PictureHeight)));
  auto* formats = new QComboBox(&dialog);
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats()) {
    if (!format.Writable) continue;
    const QString name = QString::fromLatin1(format.Name.data(), static_cast<qsizetype>(format.Name.size()));
    formats->addItem(name, name);
    formats->setItemData(formats->count() - 1,
                         QString::fromLatin1(format.Summary.data(), static_cast<qsizetype>(format.Summary.size())),
                         Qt::ToolTipRole);
  }
  formats->setCurrentIndex(std::max(0, formats->findData(Choice.formatName)));
  form->addRow(QStringLiteral("Format :"), formats);
  auto* layouts = new QComboBox(&dialog);
  for (const csource::SourceLayout layout : csource::AllSourceLayouts()) {
    const std::string_view name = csource::SourceLayoutName(layout);
    layouts->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  }
  layouts->setCurrentIndex(std::max(0, layouts->findText(Choice.layoutName)));
  form->addRow(QStringLiteral("Layout :"), layouts);
  form->addRow(new QLabel(QStringLiteral("rgb888 in the plain layout is what [ Compile ] reads.")));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return Answer{formats->currentData().toString(), layouts->currentText()};
}

bool TPictureSourceDialog::Execute(QWidget* parent) {
  const std::optional<Answer> answer = Script ? Script(*this) : RunWindow(parent);
  if (!answer) return false;
  Choice = *answer;
  return true;
}

}  // namespace quorvel
