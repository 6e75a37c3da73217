// SPDX-License-Identifier: GPL-3.0-or-later
#include "TArrayViewer.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "ArrayCatalog.h"
#include "Errors.h"
#include "FileSink.h"
#include "PictureBitmap.h"
#include "TApplication.h"

namespace quorvel {

namespace {

// The accessible name is set apart from the visible text, which carries the key hint and the "&"
// mnemonic.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& accessible) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(accessible);
  return button;
}

// Converts the dialog's name to the local file-system bytes that the std::string savers take.
std::string FileSystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace

// The whole PNG is encoded into memory first, so an encoder failure throws before any file is
// created or truncated.
void SavePicturePngFile(const std::string& fileName, const pixels::PixelImage& image) {
  if (image.Width < 1 || image.Height < 1)
    throw Exception("Invalid PNG size " + std::to_string(image.Width) + " x " + std::to_string(image.Height));
  // Wraps image.Pixels without copying, with rows Width * 4 bytes apart. The image must outlive
  // the write, which it does within this call.
  const QImage wrapped(reinterpret_cast<const uchar*>(image.Pixels.data()), image.Width, image.Height,
                       static_cast<qsizetype>(image.Width) * 4, QImage::Format_RGBA8888);
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(wrapped)) throw Exception("PNG: " + writer.errorString().toStdString());
  }
  // Through the same file sink as the bitmap save, so a failure reads the same.
  FileSink file;
  // Create, Write and Close are each checked. A failing Close is reported as StreamWriteError, the
  // same as a failing write.
  if (!file.Create(fileName)) throw CannotCreateFile(fileName);
  if (!file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()))) throw StreamWriteError();
  if (!file.Close()) throw StreamWriteError();
}

TArrayViewer::TArrayViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("ArrayViewer"));
  setWindowTitle(QStringLiteral("Array"));
  setAccessibleName(QStringLiteral("Array viewer"));
  resize(540, 420);
  SavePngDialog.Title = QStringLiteral("Select PNG File to Save");
  SavePngDialog.Filter = QStringLiteral("PNG picture (*.png)|*.png");
  SavePngDialog.DefaultExt = QStringLiteral("png");
  SaveBmpDialog.Title = QStringLiteral("Select Bitmap File to Save");
  SaveBmpDialog.Filter = QStringLiteral("Windows Bitmap (BMP)|*.bmp");
  SaveBmpDialog.DefaultExt = QStringLiteral("bmp");

  // Each item carries its zoom as data: Fit first, then each of TPixelView::Zooms. SyncZoomCombo
  // finds items by that value.
  ComboZoom = new QComboBox(this);
  ComboZoom->setObjectName(QStringLiteral("ComboZoom"));
  ComboZoom->setAccessibleName(QStringLiteral("Zoom"));
  ComboZoom->addItem(QStringLiteral("Fit"), TPixelView::Fit);
  for (int z : TPixelView::Zooms) ComboZoom->addItem(QStringLiteral("%1x").arg(z), z);
  BtnZoomOut = MakeButton(this, "BtnZoomOut", QStringLiteral("Zoom out (-)"), QStringLiteral("Zoom out"));
  BtnZoomIn = MakeButton(this, "BtnZoomIn", QStringLiteral("Zoom in (+)"), QStringLiteral("Zoom in"));
  BtnSavePng = MakeButton(this, "BtnSavePng", QStringLiteral("Save as &PNG..."), QStringLiteral("Save as PNG"));
  BtnSaveBmp = MakeButton(this, "BtnSaveBmp", QStringLiteral("Save as &BMP..."), QStringLiteral("Save as BMP"));
  auto* zoomLabel = new QLabel(QStringLiteral("&Zoom :"), this);
  zoomLabel->setBuddy(ComboZoom);

  PixelView = new TPixelView;
  PixelView->setObjectName(QStringLiteral("PixelView"));
  PixelView->setAccessibleName(QStringLiteral("Picture"));
  ScrollBox = new QScrollArea(this);
  ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
  ScrollBox->setAccessibleName(QStringLiteral("Picture area"));
  ScrollBox->setWidget(PixelView);
  // The view keeps the size its zoom gives it, and the scroll area scrolls it. When the view is
  // smaller than the viewport, it is centred.
  ScrollBox->setWidgetResizable(false);
  ScrollBox->setAlignment(Qt::AlignCenter);
  ScrollBox->setFocusPolicy(Qt::StrongFocus);
  // Viewport resizes reach eventFilter, which keeps the Fit area equal to the viewport.
  ScrollBox->viewport()->installEventFilter(this);

  StatusLine = new QLabel(this);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  StatusLine->setAccessibleName(QStringLiteral("Pixel under the mouse"));
  StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Tab focus lets keyboard users reach and select the status text.
  StatusLine->setFocusPolicy(Qt::TabFocus);

  auto* bar = new QHBoxLayout;
  bar->addWidget(zoomLabel);
  bar->addWidget(ComboZoom);
  bar->addWidget(BtnZoomOut);
  bar->addWidget(BtnZoomIn);
  bar->addStretch(1);
  bar->addWidget(BtnSavePng);
  bar->addWidget(BtnSaveBmp);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 4);
  column->addLayout(bar);
  column->addWidget(ScrollBox, 1);
  column->addWidget(StatusLine);
  setTabOrder(ComboZoom, BtnZoomOut);
  setTabOrder(BtnZoomOut, BtnZoomIn);
  setTabOrder(BtnZoomIn, BtnSavePng);
  setTabOrder(BtnSavePng, BtnSaveBmp);
  setTabOrder(BtnSaveBmp, ScrollBox);
  setTabOrder(ScrollBox, StatusLine);

  // Every control signal runs its handler inside Application->Run, with the control as Sender. An
  // exception from a handler then ends in the error box rather than in Qt.
  const auto bind = [this](auto* control, auto signal, void (TArrayViewer::*handler)(QObject*)) {
    connect(control, signal, this, [this, control, handler] { Application->Run([&] { (this->*handler)(control); }); });
  };
  bind(ComboZoom, &QComboBox::activated, &TArrayViewer::ComboZoomChange);
  bind(BtnZoomIn, &QPushButton::clicked, &TArrayViewer::BtnZoomInClick);
  bind(BtnZoomOut, &QPushButton::clicked, &TArrayViewer::BtnZoomOutClick);
  bind(BtnSavePng, &QPushButton::clicked, &TArrayViewer::BtnSavePngClick);
  bind(BtnSaveBmp, &QPushButton::clicked, &TArrayViewer::BtnSaveBmpClick);

  // The zoom keys work wherever the focus is in this window; "=" is "+" without Shift.
  const auto key = [this](QKeySequence sequence, auto action) {
    // WindowShortcut makes the key work wherever the focus is inside this window.
    auto* shortcut = new QShortcut(sequence, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  key(QKeySequence(Qt::Key_Plus), [this] { BtnZoomInClick(this); });
  key(QKeySequence(Qt::Key_Equal), [this] { BtnZoomInClick(this); });
  key(QKeySequence(Qt::Key_Minus), [this] { BtnZoomOutClick(this); });
  // 0 chooses Fit and 1 chooses 1x.
  key(QKeySequence(Qt::Key_0), [this] { SetZoom(TPixelView::Fit); });
  key(QKeySequence(Qt::Key_1), [this] { SetZoom(1); });

  connect(PixelView, &TPixelView::PixelHovered, this,
          [this](QPoint pixel) { StatusLine->setText(DescribePixel(pixel)); });
  connect(PixelView, &TPixelView::HoverLeft, this, [this] { ShowIdleStatus(); });
  // A click always updates the status line. It marks and reports an element only when the pixel
  // maps to a literal; otherwise the existing mark stays.
  connect(PixelView, &TPixelView::PixelClicked, this, [this](QPoint pixel) {
    StatusLine->setText(DescribePixel(pixel));
    if (!picture_) return;
    // Pixels are row-major: in a 10-wide picture, pixel (3, 2) is index 23.
    const std::size_t index = static_cast<std::size_t>(pixel.y()) * picture_->Image.Width + pixel.x();
    if (index < picture_->SourceElement.size() && picture_->SourceElement[index] != pixels::NoSourceElement) {
      PixelView->SetMarkedPixel(pixel);
      emit ElementChosen(picture_->SourceElement[index]);
    }
  });
  // Each wheel step calls SetZoom once, so the view centre is kept at every step. Steps of -2 zoom
  // out twice.
  connect(PixelView, &TPixelView::ZoomStepped, this, [this](int steps) {
    for (int i = 0; i < std::abs(steps); ++i) SetZoom(PixelView->NextZoom(steps > 0));
  });
  SyncZoomCombo();
  ShowIdleStatus();
}

// ordered_ is worked out once per picture so that MarkElement can choose a binary search. problem_
// is kept only when there is no picture, and the save buttons are enabled only with one.
void TArrayViewer::ShowPicture(std::shared_ptr<const pixels::DecodedPicture> picture, const QString& caption,
                               const QString& problem) {
  picture_ = std::move(picture);
  ordered_ = picture_ && ElementsInPixelOrder(*picture_);
  problem_ = picture_ ? QString() : problem;
  PixelView->SetPicture(picture_ ? &picture_->Image : nullptr);
  caption_ = caption;
  UpdateTitle();
  BtnSavePng->setEnabled(picture_ != nullptr);
  BtnSaveBmp->setEnabled(picture_ != nullptr);
  ShowIdleStatus();
}

void TArrayViewer::ShowIdleStatus() {
  if (!picture_) {
    StatusLine->setText(problem_.isEmpty() ? QStringLiteral("No array shown.") : problem_);
    return;
  }
  StatusLine->setText(QStringLiteral("%1 x %2 pixels; point at a pixel to see its literal, click to select it.")
                          .arg(picture_->Image.Width)
                          .arg(picture_->Image.Height));
}

// Returns an empty text when there is no picture or the index lies past the pixels.
QString TArrayViewer::DescribePixel(const QPoint& pixel) const {
  if (!picture_) return {};
  const pixels::PixelImage& image = picture_->Image;
  const std::size_t index = static_cast<std::size_t>(pixel.y()) * image.Width + pixel.x();
  if (index >= image.Pixels.size()) return {};
  const pixels::Rgba c = image.Pixels[index];
  // Red sits in the low byte and alpha in the top byte. 0x80FF0010 gives r 0x10, g 0x00, b 0xFF, a
  // 0x80, which shows as "#1000FF80".
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, a = c >> 24;
  QString text = QStringLiteral("x %1, y %2   #%3   RGBA %4 %5 %6 %7")
                     .arg(pixel.x())
                     .arg(pixel.y())
                     .arg(QStringLiteral("%1%2%3%4")
                              .arg(r, 2, 16, QLatin1Char('0'))
                              .arg(g, 2, 16, QLatin1Char('0'))
                              .arg(b, 2, 16, QLatin1Char('0'))
                              .arg(a, 2, 16, QLatin1Char('0'))
                              .toUpper())
                     .arg(r)
                     .arg(g)
                     .arg(b)
                     .arg(a);
  // A pixel with no source element, no PlaceOfElement callback, or no place found shows "no single
  // literal".
  const std::uint32_t element =
      index < picture_->SourceElement.size() ? picture_->SourceElement[index] : pixels::NoSourceElement;
  std::optional<LiteralPlace> place;
  if (element != pixels::NoSourceElement && PlaceOfElement) place = PlaceOfElement(element);
  if (place)
    text += QStringLiteral("   literal %1 at line %2, column %3").arg(element).arg(place->Line).arg(place->Column);
  else
    text += QStringLiteral("   no single literal");
  return text;
}

// Called on every caret move, so the lookup is a binary search when ordered_ is set.
void TArrayViewer::MarkElement(std::optional<std::uint32_t> element) {
  std::optional<QPoint> pixel;
  if (element && picture_) {
    // Every caret move asks: a large picture must not be searched pixel by pixel.
    const auto found = ordered_ ? PixelOfOrderedElement(*picture_, *element) : PixelOfElement(*picture_, *element);
    if (const auto index = found) {
      const int width = picture_->Image.Width;
      // Turns the linear index back into a point: 23 in a width of 10 gives (3, 2).
      pixel = QPoint(static_cast<int>(*index % width), static_cast<int>(*index / width));
      // A pixel marked already that comes from the same literal stays marked (the one the user
      // clicked, where a literal gives several pixels: a byte of a 1-bit row, a row string).
      if (const auto marked = PixelView->MarkedPixel()) {
        // Compares the source elements of the marked pixel and the found pixel. When they match,
        // the pixel the user clicked stays marked rather than jumping to the literal's first
        // pixel.
        const std::size_t at = static_cast<std::size_t>(marked->y()) * width + marked->x();
        if (at < picture_->SourceElement.size() && picture_->SourceElement[at] == picture_->SourceElement[*index])
          pixel = marked;
      }
    }
  }
  PixelView->SetMarkedPixel(pixel);
  if (pixel) {
    const QRect r = PixelView->PixelRect(*pixel);
    // The margins are half the pixel rectangle plus 8, so the whole marked pixel and a border come
    // into view.
    ScrollBox->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, r.height() / 2 + 8);
  }
}

// The viewport centre, divided by the old scale, gives a picture coordinate. That coordinate times
// the new scale, minus half the viewport, gives the new scroll value.
void TArrayViewer::SetZoom(int zoom) {
  // Keep the picture point at the centre of the view where it was.
  const QSize viewport = ScrollBox->viewport()->size();
  const double before = PixelView->Scale();
  // Example: scroll 100, viewport width 200, scale 2 gives cx = (100 + 100) / 2 = 100.
  const double cx = (ScrollBox->horizontalScrollBar()->value() + viewport.width() / 2.0) / before;
  const double cy = (ScrollBox->verticalScrollBar()->value() + viewport.height() / 2.0) / before;
  PixelView->SetZoom(zoom);
  const double after = PixelView->Scale();
  // Continuing the example: at scale 4 the scroll becomes 100 * 4 - 100 = 300, and the same
  // picture point stays centred.
  ScrollBox->horizontalScrollBar()->setValue(static_cast<int>(cx * after - viewport.width() / 2.0));
  ScrollBox->verticalScrollBar()->setValue(static_cast<int>(cy * after - viewport.height() / 2.0));
  SyncZoomCombo();
}

// When the zoom is no item, findData gives -1 and the combo keeps its choice. The title is updated
// either way.
void TArrayViewer::SyncZoomCombo() {
  const int index = ComboZoom->findData(PixelView->Zoom());
  if (index >= 0) ComboZoom->setCurrentIndex(index);
  UpdateTitle();
}

// The zoom shown in the title is read from ComboZoom, so SyncZoomCombo must set the combo before
// this runs.
void TArrayViewer::UpdateTitle() {
  // The zoom in the title too, where the window list and the desktop's tools can see it.
  QString title = caption_.isEmpty() ? QStringLiteral("Array") : QStringLiteral("Array - ") + caption_;
  if (picture_) title += QStringLiteral(" (%1)").arg(ComboZoom->currentText());
  setWindowTitle(title);
}

// Any viewport resize, whether from the window, the layout or a scroll bar, resets the Fit area.
bool TArrayViewer::eventFilter(QObject* watched, QEvent* event) {
  // Fit fills the viewport, whatever resized it (the window, the layout, a scroll bar).
  if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize)
    PixelView->SetFitArea(ScrollBox->viewport()->size());
  return QWidget::eventFilter(watched, event);
}

// QComboBox::activated fires only on a user's choice, not on setCurrentIndex in SyncZoomCombo, so
// the two do not call each other in a loop.
void TArrayViewer::ComboZoomChange(QObject*) { SetZoom(ComboZoom->currentData().toInt()); }
void TArrayViewer::BtnZoomInClick(QObject*) { SetZoom(PixelView->NextZoom(true)); }
void TArrayViewer::BtnZoomOutClick(QObject*) { SetZoom(PixelView->NextZoom(false)); }

void TArrayViewer::BtnSavePngClick(QObject*) {
  // A cancelled dialog or an empty name returns quietly. A save error thrown here reaches the
  // error box through the Application->Run that bind wraps around this handler.
  if (!picture_ || !SavePngDialog.Execute(this) || SavePngDialog.FileName.isEmpty()) return;
  SavePicturePngFile(FileSystemName(SavePngDialog.FileName), picture_->Image);
}

void TArrayViewer::BtnSaveBmpClick(QObject*) {
  if (!picture_ || !SaveBmpDialog.Execute(this) || SaveBmpDialog.FileName.isEmpty()) return;
  // The BMP goes through SavePictureBitmapFile, which raises errors the same way the PNG save
  // does.
  SavePictureBitmapFile(FileSystemName(SaveBmpDialog.FileName), picture_->Image);
}

}  // namespace quorvel
