// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "PixelImage.h"
#include "TFileDialog.h"
#include "TPixelView.h"

namespace quorvel {

/// Where a literal sits in the editor, both 1-based (the column counts characters).
struct LiteralPlace {
  int Line = 0;
  int Column = 0;
};

/// The array viewer: a resizable window of its own that shows one decoded array, zoomed,
/// with the pixel under the mouse (x, y, colour, the literal it came from) in a status line.
/// It knows nothing of the source: the Arrays page hands it a picture and a way from an
/// element to its place, and hears which element the user clicked.
class TArrayViewer : public QWidget {
  Q_OBJECT
 public:
  explicit TArrayViewer(QWidget* parent = nullptr);

  QComboBox* ComboZoom;
  QPushButton* BtnZoomOut;
  QPushButton* BtnZoomIn;
  QPushButton* BtnSavePng;
  QPushButton* BtnSaveBmp;
  QScrollArea* ScrollBox;
  TPixelView* PixelView;
  QLabel* StatusLine;
  TFileDialog SavePngDialog{TFileDialog::SavePicture};
  TFileDialog SaveBmpDialog{TFileDialog::SavePicture};

  /// Shows picture under caption; nothing (with why in the status line) when it is null.
  void ShowPicture(std::shared_ptr<const pixels::DecodedPicture> picture, const QString& caption,
                   const QString& problem = {});
  const pixels::DecodedPicture* Picture() const { return picture_.get(); }

  /// The element's place in the editor, for the status line; set by the page.
  std::function<std::optional<LiteralPlace>(std::uint32_t element)> PlaceOfElement;

  /// Marks the pixel that element gave (nothing: no mark) and scrolls it into view.
  void MarkElement(std::optional<std::uint32_t> element);

  /// Fit (TPixelView::Fit) or one of TPixelView::Zooms.
  void SetZoom(int zoom);
  /// The status line's text for a pixel.
  QString DescribePixel(const QPoint& pixel) const;

  // Event handlers.
  void ComboZoomChange(QObject* Sender);
  void BtnZoomInClick(QObject* Sender);
  void BtnZoomOutClick(QObject* Sender);
  void BtnSavePngClick(QObject* Sender);
  void BtnSaveBmpClick(QObject* Sender);

 signals:
  /// The user clicked the pixel that element gave.
  void ElementChosen(std::uint32_t element);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowIdleStatus();
  void SyncZoomCombo();
  void UpdateTitle();

  std::shared_ptr<const pixels::DecodedPicture> picture_;
  bool ordered_ = false;  // picture_'s elements in pixel order: found by a binary search
  QString problem_;
  QString caption_;
};

/// Writes the picture as an 8-bit RGBA PNG (alpha kept) through the toolkit's PNG codec.
/// Raises as the bitmap save does: CannotCreateFile(fileName) or StreamWriteError().
void SavePicturePngFile(const std::string& fileName, const pixels::PixelImage& image);

}  // namespace quorvel
