// SPDX-License-Identifier: GPL-3.0-or-later
#include "TPictureSourceDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QLabel>
#include <QPixmap>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>
#include <memory>

#include "PictureSource.h"
#include "PixelFormat.h"
#include "PixelLayout.h"
#include "SourceWriter.h"

namespace quorvel {

// Empty unless a test sets it, so Execute opens the window by default.
std::function<std::optional<TPictureSourceDialog::Answer>(const TPictureSourceDialog&)> TPictureSourceDialog::Script;

namespace {

// The side of the preview's square, in pixels; small pictures are enlarged by whole steps.
constexpr int kPreviewSide = 256;

// Passes the length, so the bytes are decoded as UTF-8 up to the string's true size, including any
// zero byte.
QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// Prepares the source for the chosen format and layout, decodes its encoded elements back with
// that layout, copies the result into a QImage and describes in words what the format did to the
// picture.
TPictureSourceDialog::Preview TPictureSourceDialog::PreviewOf(const pixels::PixelImage& picture, const Answer& answer) {
  csource::PictureSourceRequest request;
  request.FormatName = answer.formatName.toStdString();
  // A layout name FindSourceLayout does not know falls back to the plain layout instead of
  // failing.
  request.Layout = csource::FindSourceLayout(answer.layoutName.toStdString()).value_or(csource::SourceLayout::Plain);
  const csource::PictureSource source = csource::PreparePictureSource(picture, request);
  if (!source.Error.empty()) return {QImage(), QStringLiteral("Cannot be written so: %1").arg(FromStd(source.Error))};
  const pixels::ElementSpan elements{source.Encoded.Elements, source.Encoded.ElementBits};
  // Decoding the encoded elements rather than the input picture shows what the written source
  // would actually read back.
  const pixels::DecodeResult decoded = pixels::DecodePixels(elements, source.Layout);
  if (!decoded.Picture) return {QImage(), QStringLiteral("Does not read back: %1").arg(FromStd(decoded.Error))};
  const pixels::PixelImage& back = decoded.Picture->Image;
  // Rgba is R | G << 8 | B << 16 | A << 24: in memory R, G, B, A, Qt's RGBA8888.
  QImage image(back.Width, back.Height, QImage::Format_RGBA8888);
  // Copies one row at a time into each scan line, while back.Pixels holds Width pixels per row
  // with no gap.
  for (int y = 0; y < back.Height; ++y)
    std::memcpy(image.scanLine(y), back.Pixels.data() + static_cast<std::size_t>(y) * back.Width,
                static_cast<std::size_t>(back.Width) * sizeof(pixels::Rgba));
  QStringList notes;
  // For example, 100 elements of 16 bits count as 200 bytes.
  const std::size_t bytes = source.Encoded.Elements.size() * static_cast<std::size_t>(source.Encoded.ElementBits / 8);
  notes << QStringLiteral("%1 x %2 in %3: %4 bytes of pixels.")
               .arg(back.Width)
               .arg(back.Height)
               .arg(FromStd(source.FormatName))
               .arg(bytes);
  if (source.Composited) notes << QStringLiteral("Transparent pixels are laid over black: this format has no alpha.");
  // The palette size is the layout's fixed palette when it has one; otherwise it is the number of
  // entries the encoder produced.
  if (source.Quantized)
    notes << QStringLiteral("%1 colours reduced to the %2 of the palette.")
                 .arg(source.ColoursBefore)
                 .arg(source.Layout.PaletteColours.empty() ? source.Encoded.PaletteEntries
                                                           : static_cast<int>(source.Layout.PaletteColours.size()));
  return {image, notes.join(QLatin1Char(' '))};
}

std::optional<TPictureSourceDialog::Answer> TPictureSourceDialog::RunWindow(QWidget* parent) const {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Picture to Source"));
  auto* form = new QFormLayout(&dialog);
  form->addRow(new QLabel(QStringLiteral("%1 (%2 x %3) is a picture. Write it as C source:")
                              .arg(PictureName)
                              .arg(PictureWidth)
                              .arg(PictureHeight)));
  auto* formats = new QComboBox(&dialog);
  // Offers only writable formats, and each item's data is its name, which findData matches and the
  // answer reads back.
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats()) {
    if (!format.Writable) continue;
    const QString name = QString::fromLatin1(format.Name.data(), static_cast<qsizetype>(format.Name.size()));
    formats->addItem(name, name);
    formats->setItemData(formats->count() - 1,
                         QString::fromLatin1(format.Summary.data(), static_cast<qsizetype>(format.Summary.size())),
                         Qt::ToolTipRole);
  }
  // findData gives -1 for a name not in the list, so max falls back to the first format; the same
  // holds for layouts below.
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

  // The preview follows the choice; it is made on a worker thread, so a large picture never
  // holds up the dialog, and an answer for a choice since changed is dropped.
  auto* previewPicture = new QLabel(&dialog);
  previewPicture->setAlignment(Qt::AlignCenter);
  previewPicture->setMinimumSize(kPreviewSide, kPreviewSide);
  previewPicture->setAccessibleName(QStringLiteral("Preview of the written source"));
  auto* previewNote = new QLabel(&dialog);
  previewNote->setWordWrap(true);
  previewNote->setAccessibleName(QStringLiteral("What the chosen format does to the picture"));
  // Without a picture the preview rows are never added, and start returns before any read.
  if (Picture) {
    form->addRow(previewPicture);
    form->addRow(previewNote);
  } else {
    previewPicture->hide();
    previewNote->hide();
  }
  auto* watcher = new QFutureWatcher<Preview>(&dialog);
  // wanted is the latest choice and running is the choice the current read is for, or empty when
  // none runs; the lambdas copy these pointers, so they share one state.
  auto wanted = std::make_shared<Answer>();
  auto running = std::make_shared<std::optional<Answer>>();
  const pixels::PixelImage* picture = Picture;
  // Runs at most one read at a time: a choice made during a read only updates wanted, and the
  // finished handler starts it afterwards.
  const auto start = [=]() {
    if (!picture || *running) return;
    *running = *wanted;
    previewNote->setText(QStringLiteral("Preparing the preview..."));
    const Answer answer = *wanted;
    // answer is copied into the worker, so later changes to wanted cannot reach a running read.
    watcher->setFuture(QtConcurrent::run([picture, answer]() { return PreviewOf(*picture, answer); }));
  };
  QObject::connect(watcher, &QFutureWatcher<Preview>::finished, &dialog, [=]() {
    const Answer done = **running;
    running->reset();
    // If the choice changed during the read, its result is dropped and the newest choice is read
    // instead, so only the last choice reaches the screen.
    if (done.formatName != wanted->formatName || done.layoutName != wanted->layoutName) {
      start();
      return;
    }
    const Preview preview = watcher->result();
    if (preview.Image.isNull()) {
      previewPicture->clear();
    } else {
      const QSize size = preview.Image.size();
      // whole is the integer enlargement: a 40 x 20 preview gives 256 / 40 = 6 and is shown at 240
      // x 120 with sharp pixels, while a 300 x 100 one gives 1 and is smoothly scaled to 256 x 85.
      const int whole = std::max(1, kPreviewSide / std::max(size.width(), size.height()));
      const QSize shown = size.width() > kPreviewSide || size.height() > kPreviewSide
                              ? size.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio)
                              : size * whole;
      previewPicture->setPixmap(QPixmap::fromImage(preview.Image.scaled(
          shown, Qt::IgnoreAspectRatio, whole > 1 ? Qt::FastTransformation : Qt::SmoothTransformation)));
    }
    previewNote->setText(preview.Note);
  });
  // Reads both combos, so a change to either one starts a preview of the full pair.
  const auto choose = [=]() {
    *wanted = Answer{formats->currentData().toString(), layouts->currentText()};
    start();
  };
  QObject::connect(formats, &QComboBox::currentIndexChanged, &dialog, choose);
  QObject::connect(layouts, &QComboBox::currentIndexChanged, &dialog, choose);
  // Called once before exec, so the preview of the initial choice starts with the dialog.
  choose();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  form->addRow(buttons);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  watcher->waitForFinished();  // the worker reads the picture, which the caller may free next
  if (!accepted) return std::nullopt;
  // The combos are children of dialog, which is still in scope, so they can be read after exec.
  return Answer{formats->currentData().toString(), layouts->currentText()};
}

// Script, when set, replaces the window; either way Picture is reset afterwards, so a caller must
// set it again before each Execute.
bool TPictureSourceDialog::Execute(QWidget* parent) {
  const std::optional<Answer> answer = Script ? Script(*this) : RunWindow(parent);
  Picture = nullptr;  // the caller's picture is not kept past the question
  if (!answer) return false;
  // Choice changes only on confirmation, so Cancel keeps the earlier choice for the next opening.
  Choice = *answer;
  return true;
}

}  // namespace quorvel
