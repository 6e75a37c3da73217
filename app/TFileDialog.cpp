// SPDX-License-Identifier: GPL-3.0-or-later
#include "TFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>

#include "TPicturePreview.h"

#include "StatOnlyIconProvider.h"

namespace quorvel {

std::function<std::optional<TFileDialog::Answer>(const TFileDialog&)> TFileDialog::Script;

TFileDialog::TFileDialog(Kind kind) : DialogKind(kind) {}

QStringList TFileDialog::NameFilters() const {
  const QStringList parts = Filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Patterns match without regard to case, as they do where the filters come from.
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns << p;
      if (p.toLower() != p) patterns << p.toLower();
    }
    filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

QString TFileDialog::CompletedName(const QString& typed) const {
  QString ext = DefaultExt;
  if (ext.startsWith(QStringLiteral("*."))) ext = ext.mid(2);
  else if (ext.startsWith(QLatin1Char('.'))) ext = ext.mid(1);
  if (ext.isEmpty() || typed.isEmpty()) return typed;
  if (!QFileInfo(typed).suffix().isEmpty()) return typed;
  return typed + QLatin1Char('.') + ext;
}

void TFileDialog::Configure(QFileDialog& dialog) const {
  dialog.setWindowTitle(Title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The listing must never read a file: Qt's own icons open each one (see the provider).
  dialog.setIconProvider(StatOnlyIconProvider::Instance());
  // The captions read as the filter's descriptions, without the pattern list the toolkit would
  // add after them (which the descriptions already spell out).
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setOption(QFileDialog::ReadOnly, DialogKind == OpenFile);
  dialog.setAcceptMode(DialogKind == OpenFile ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // A typed name that does not exist is accepted; the caller decides what to do with it.
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = NameFilters();
  dialog.setNameFilters(filters);
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) dialog.selectNameFilter(filters[FilterIndex - 1]);
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (DialogKind == SavePicture) {
    // A picture save dialog has a preview pane; the toolkit's own has none.
    auto* preview = new TPicturePreview(&dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &TPicturePreview::ShowFile);
    // A typed name that names a file shows it too (typing selects without making it current).
    if (auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      QObject::connect(nameEdit, &QLineEdit::textChanged, preview, [&dialog, preview](const QString& text) {
        preview->ShowFile(text.isEmpty() ? QString() : dialog.directory().absoluteFilePath(text));
      });
  }
}

std::optional<TFileDialog::Answer> TFileDialog::RunWindow(QWidget* parent) const {
  QFileDialog dialog(parent);
  Configure(dialog);
  const QStringList filters = NameFilters();
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Answer{dialog.selectedFiles().first(), static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

bool TFileDialog::Execute(QWidget* parent) {
  const std::optional<Answer> answer = Script ? Script(*this) : RunWindow(parent);
  if (!answer) return false;
  FileName = CompletedName(answer->fileName);
  if (answer->filterIndex >= 1) FilterIndex = answer->filterIndex;
  return true;
}

}  // namespace quorvel
