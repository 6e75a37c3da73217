// SPDX-License-Identifier: GPL-3.0-or-later
#include "TArraysPage.h"

#include <Qsci/qsciscintilla.h>
#include <QHeaderView>
#include <exception>
#include <new>

#include "EditorTextSink.h"
#include "PixelFormat.h"
#include "TApplication.h"
#include "TWorkspace.h"

namespace quorvel {

namespace {

/// How long typing must pause before the list is read again.
constexpr int RefreshDelayMs = 300;
/// Unwatched, the list is still read for the tab's count, after a longer pause and only for
/// a source small enough that taking its text costs the typing nothing.
constexpr int UnwatchedDelayMs = 1000;
constexpr int UnwatchedMaxBytes = 4 << 20;
constexpr int ThumbnailSide = 48;
constexpr std::size_t MaxThumbnailElements = 1 << 18;
constexpr int MaxSide = 65535;

// Makes a right-aligned caption and makes it the buddy of the given control, so the caption's &
// letter moves keyboard focus to that control.
QLabel* MakeLabel(QWidget* parent, const QString& text, QWidget* buddy, const QRect& bounds) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(bounds);
  label->setBuddy(buddy);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// Makes a spin box with a range of 0 to maximum. Keyboard tracking makes valueChanged fire on each
// digit typed, so ArrayViewChange re-describes the reading while a number is still being entered.
QSpinBox* MakeSpin(QWidget* parent, const char* name, const QString& accessible, int maximum, const QRect& bounds) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setAccessibleName(accessible);
  spin->setRange(0, maximum);
  spin->setGeometry(bounds);
  spin->setKeyboardTracking(true);
  return spin;
}

// Converts using the string's explicit length, so a NUL inside a name or an error message does not
// cut the text short.
QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// Builds every child at a fixed position, routes each control's signal through Application->Run to
// its handler, and sets up the snapshot and the single-shot timer that drive reading the list in
// the background.
TArraysPage::TArraysPage(QsciScintilla* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("TabSheet4"));

  // ApplyCatalog adds one top-level item per catalog row, in catalog order. ChosenRow depends on
  // this, because it treats an item's index as the row's index in catalog_->Rows().
  ArrayList = new QTreeWidget(this);
  ArrayList->setObjectName(QStringLiteral("ArrayList"));
  ArrayList->setAccessibleName(QStringLiteral("Arrays in the source"));
  ArrayList->setGeometry(0, 0, 465, 168);
  ArrayList->setRootIsDecorated(false);
  ArrayList->setUniformRowHeights(true);
  ArrayList->setAllColumnsShowFocus(true);
  ArrayList->setColumnCount(ColumnCount);
  ArrayList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Line"), QStringLiteral("Type"),
                              QStringLiteral("Count"), QStringLiteral("Format"), QStringLiteral("Size"),
                              QStringLiteral("Size from")});
  // There is one width per column, so the array length must stay equal to ColumnCount (seven
  // entries).
  const int widths[] = {88, 38, 100, 46, 70, 62, 100};
  for (int c = 0; c < ColumnCount; ++c) ArrayList->setColumnWidth(c, widths[c]);

  ComboArrayFormat = new QComboBox(this);
  ComboArrayFormat->setObjectName(QStringLiteral("ComboArrayFormat"));
  ComboArrayFormat->setAccessibleName(QStringLiteral("Pixel format"));
  ComboArrayFormat->setGeometry(58, 174, 130, 23);
  // Index 0 is the entry FillControls falls back to when the found format is not in the list.
  // EffectiveFormat then reads the found format from the row instead of the combo text.
  ComboArrayFormat->addItem(QStringLiteral("auto"));
  ComboArrayFormat->setItemData(0, QStringLiteral("As the source says or the finder guessed"), Qt::ToolTipRole);
  // One entry per pixel format follows "auto", each with its summary as a tooltip.
  // BtnSwapBytesClick picks its partner format by this entry text.
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats()) {
    ComboArrayFormat->addItem(QString::fromLatin1(format.Name.data(), static_cast<qsizetype>(format.Name.size())));
    ComboArrayFormat->setItemData(
        ComboArrayFormat->count() - 1,
        QString::fromUtf8(format.Summary.data(), static_cast<qsizetype>(format.Summary.size())), Qt::ToolTipRole);
  }
  SpinArrayWidth =
      MakeSpin(this, "SpinArrayWidth", QStringLiteral("Width in pixels"), MaxSide, QRect(244, 174, 70, 23));
  SpinArrayHeight =
      MakeSpin(this, "SpinArrayHeight", QStringLiteral("Height in pixels"), MaxSide, QRect(376, 174, 70, 23));
  // Zero is the minimum value, and setSpecialValueText makes it show as "packed". The value goes
  // unchanged into ArrayView::StrideBytes, so 0 means rows without padding.
  SpinArrayStride =
      MakeSpin(this, "SpinArrayStride", QStringLiteral("Row stride in bytes"), 1 << 30, QRect(58, 202, 130, 23));
  SpinArrayStride->setSpecialValueText(QStringLiteral("packed"));
  SpinArrayStride->setToolTip(QStringLiteral("Bytes from one row's start to the next; packed: no padding"));
  MakeLabel(this, QStringLiteral("&Format :"), ComboArrayFormat, QRect(0, 174, 54, 23));
  MakeLabel(this, QStringLiteral("&Width :"), SpinArrayWidth, QRect(192, 174, 48, 23));
  MakeLabel(this, QStringLiteral("&Height :"), SpinArrayHeight, QRect(318, 174, 54, 23));
  MakeLabel(this, QStringLiteral("S&tride :"), SpinArrayStride, QRect(0, 202, 54, 23));

  BtnSwapBytes = new QPushButton(QStringLiteral("S&wap bytes"), this);
  BtnSwapBytes->setObjectName(QStringLiteral("BtnSwapBytes"));
  BtnSwapBytes->setAccessibleName(QStringLiteral("Swap bytes"));
  BtnSwapBytes->setToolTip(QStringLiteral("The same format with its bytes in the other order (rgb565 and rgb565be)"));
  BtnSwapBytes->setGeometry(198, 201, 116, 25);
  BtnViewArray = new QPushButton(QStringLiteral("[ &View Array ]"), this);
  BtnViewArray->setObjectName(QStringLiteral("BtnViewArray"));
  BtnViewArray->setAccessibleName(QStringLiteral("View array"));
  BtnViewArray->setToolTip(QStringLiteral("The chosen array in the Arrays workspace, read as set here"));
  BtnViewArray->setGeometry(368, 201, 153, 25);

  LabelArrayStatus = new QLabel(this);
  LabelArrayStatus->setObjectName(QStringLiteral("LabelArrayStatus"));
  LabelArrayStatus->setAccessibleName(QStringLiteral("Arrays status"));
  LabelArrayStatus->setGeometry(8, 230, 356, 19);

  ArrayThumbnail = new QLabel(this);
  ArrayThumbnail->setObjectName(QStringLiteral("ArrayThumbnail"));
  ArrayThumbnail->setAccessibleName(QStringLiteral("Picture of the chosen array"));
  ArrayThumbnail->setGeometry(469, 0, 52, 52);
  ArrayThumbnail->setAlignment(Qt::AlignCenter);
  ArrayThumbnail->setFrameShape(QFrame::Box);
  BtnOpenWorkspace = new QPushButton(QStringLiteral("Open in w&orkspace"), this);
  BtnOpenWorkspace->setObjectName(QStringLiteral("BtnOpenWorkspace"));
  BtnOpenWorkspace->setAccessibleName(QStringLiteral("Open in the Arrays workspace"));
  BtnOpenWorkspace->setToolTip(QStringLiteral("The source in a resizable window beside its pictures"));
  BtnOpenWorkspace->setGeometry(368, 227, 153, 25);

  // Keyboard focus runs through the controls in the order they appear on the page: the list, the
  // format, width, height and stride, then the three buttons.
  setTabOrder(ArrayList, ComboArrayFormat);
  setTabOrder(ComboArrayFormat, SpinArrayWidth);
  setTabOrder(SpinArrayWidth, SpinArrayHeight);
  setTabOrder(SpinArrayHeight, SpinArrayStride);
  setTabOrder(SpinArrayStride, BtnSwapBytes);
  setTabOrder(BtnSwapBytes, BtnViewArray);
  setTabOrder(BtnViewArray, BtnOpenWorkspace);

  // Each binding ignores the signal's own arguments and passes the emitting control as Sender. So
  // a handler learns which control fired, not the new value; it reads the value back from the
  // control itself.
  const auto bind = [this](auto* control, auto signal, void (TArraysPage::*handler)(QObject*)) {
    connect(control, signal, this, [this, control, handler] { Application->Run([&] { (this->*handler)(control); }); });
  };
  // currentItemChanged refills the controls for the new row. itemClicked also fires when the
  // current row is clicked again, so the editor's selection can be restored without changing rows.
  bind(ArrayList, &QTreeWidget::currentItemChanged, &TArraysPage::ArrayListChange);
  bind(ArrayList, &QTreeWidget::itemClicked, &TArraysPage::ArrayListClick);
  // The format combo and all three spin boxes share one handler. That handler returns early while
  // filling_ is set, so values written by FillControls do not trigger a re-description.
  bind(ComboArrayFormat, &QComboBox::currentIndexChanged, &TArraysPage::ArrayViewChange);
  bind(SpinArrayWidth, &QSpinBox::valueChanged, &TArraysPage::ArrayViewChange);
  bind(SpinArrayHeight, &QSpinBox::valueChanged, &TArraysPage::ArrayViewChange);
  bind(SpinArrayStride, &QSpinBox::valueChanged, &TArraysPage::ArrayViewChange);
  bind(BtnSwapBytes, &QPushButton::clicked, &TArraysPage::BtnSwapBytesClick);
  bind(BtnViewArray, &QPushButton::clicked, &TArraysPage::BtnViewArrayClick);
  bind(BtnOpenWorkspace, &QPushButton::clicked, &TArraysPage::BtnOpenWorkspaceClick);

  snapshot_ = new TEditorSnapshot(editor_, this);
  // The timer is single-shot and is restarted on every text change. Reading therefore starts only
  // after typing has paused for the full delay: 300 ms on a visible page, 1000 ms on a hidden one.
  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] { Application->Run([this] { StartRefresh(); }); });
  connect(editor_, &QsciScintilla::textChanged, this, [this] { Application->Run([this] { EditorTextChanged(); }); });

  // Byte swapping stays off until a row is chosen and FillControls finds the chosen format has a
  // partner.
  BtnSwapBytes->setEnabled(false);
  LabelArrayStatus->setText(QStringLiteral("The arrays of the source are listed here."));
}

TArraysPage::~TArraysPage() {
  // The reading in progress posts to this page: it must end before the page does.
  if (worker_.joinable()) worker_.join();
}

// Yields a row only when there is both a current item and a reading, and the item's index lies
// within that reading's rows. Before the first reading, or with an empty list, it yields nothing.
std::optional<std::size_t> TArraysPage::ChosenRow() const {
  const QTreeWidgetItem* item = ArrayList->currentItem();
  if (!item || !catalog_) return std::nullopt;
  const int row = ArrayList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
  if (row < 0 || static_cast<std::size_t>(row) >= catalog_->Rows().size()) return std::nullopt;
  return static_cast<std::size_t>(row);
}

// Format is the combo text exactly as shown, including the "auto" entry. Width, height and stride
// are taken as set, with 0 for any value left unset.
ArrayView TArraysPage::CurrentView() const {
  ArrayView view;
  view.Format = ComboArrayFormat->currentText().toStdString();
  view.Width = SpinArrayWidth->value();
  view.Height = SpinArrayHeight->value();
  view.StrideBytes = SpinArrayStride->value();
  return view;
}

bool TArraysPage::Watched() const { return isVisible(); }

// When the page comes into view with a stale or missing reading, the zero-delay timer reads at
// once after the show event. This catches sources over 4 MiB, which are not read at all while the
// page is hidden.
void TArraysPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!IsCurrent()) refreshTimer_.start(0);
}

// Bumping revision_ makes IsCurrent false until a reading of this revision is applied. For
// example, on a hidden page with a 5 MB source no timer starts at all, and the list stays stale
// until the page is shown.
void TArraysPage::EditorTextChanged() {
  ++revision_;
  KeepTypingRoom(editor_, typingRoom_);
  if (Watched())
    refreshTimer_.start(RefreshDelayMs);
  else if (editor_->length() <= UnwatchedMaxBytes)
    refreshTimer_.start(UnwatchedDelayMs);
}

void TArraysPage::StartRefresh() {
  // A reading already running or a copy being taken blocks a second one. When the running reading
  // lands, its revision is compared with revision_ and the timer is restarted if the text moved
  // on.
  if (working_ || snapshot_->Taking()) return;  // the reading in progress starts the next one when it ends
  if (worker_.joinable()) worker_.join();
  // The revision is captured before the copy starts. If the text changes meanwhile, the snapshot
  // abandons the copy and the callback never runs, so a stale text is never labelled with a newer
  // revision.
  const std::uint64_t revision = revision_;
  LabelArrayStatus->setText(QStringLiteral("Reading the arrays of the source ..."));
  // A change to the text abandons a copy being taken: the next pause in typing reads again.
  snapshot_->Take([this, revision](std::string text) { ReadInBackground(std::move(text), revision); });
}

// working_ stays true from here until the posted result is handled on the GUI thread. StartRefresh
// and BtnViewArrayClick both check it.
void TArraysPage::ReadInBackground(std::string text, std::uint64_t revision) {
  if (worker_.joinable()) worker_.join();  // ended: none starts while a copy is taken
  working_ = true;
  // The retired readings move into the thread and are freed there by clear(). Freeing a large
  // catalog therefore costs the GUI thread nothing.
  worker_ = std::thread([this, text = std::move(text), revision, retired = std::move(retired_)]() mutable {
    retired.clear();
    std::shared_ptr<const ArrayCatalog> catalog;
    std::string error;
    try {
      catalog = std::make_shared<const ArrayCatalog>(std::move(text));
    } catch (const std::bad_alloc&) {
      error = "Out of memory";
    } catch (const std::exception& e) {
      error = e.what();
    }
    // The result is queued back to the GUI thread, carrying the catalog pointer, the revision and
    // any error by value.
    QMetaObject::invokeMethod(
        this,
        [this, catalog, revision, error] {
          // working_ is cleared before anything else, so that the view request or refresh started
          // just below is not turned away as still working.
          working_ = false;
          Application->Run([&] {
            // A reading of an older revision is still shown. catalogRevision_ then differs from
            // revision_, so IsCurrent stays false and editor selection stays off.
            if (catalog)
              ApplyCatalog(catalog, revision);
            else
              LabelArrayStatus->setText(QStringLiteral("The source could not be read: ") + Text(error));
          });
          // A pending View Array comes first; it reads the text itself if this result is stale.
          // Otherwise, for example a reading of revision 5 landing at revision 7, the timer is
          // restarted with the same visible or small-source rule as EditorTextChanged.
          if (viewWanted_)
            Application->Run([this] { BtnViewArrayClick(BtnViewArray); });
          else if (revision != revision_ && Watched())
            refreshTimer_.start(RefreshDelayMs);
          else if (revision != revision_ && editor_->length() <= UnwatchedMaxBytes)
            refreshTimer_.start(UnwatchedDelayMs);
        },
        Qt::QueuedConnection);
  });
}

void TArraysPage::ApplyCatalog(std::shared_ptr<const ArrayCatalog> catalog, std::uint64_t revision) {
  std::string chosenName;
  // The chosen array's name is taken from the old reading before that reading is replaced. The
  // same name is then chosen again in the new list; with duplicate names, the first match wins.
  if (const auto row = ChosenRow()) chosenName = catalog_->Rows()[*row].Name;
  // The replaced reading is freed by the next background thread, not here on the GUI thread.
  if (catalog_) retired_.push_back(std::move(catalog_));
  catalog_ = std::move(catalog);
  catalogRevision_ = revision;

  // clear() and setCurrentItem emit currentItemChanged. filling_ makes ArrayListChange ignore
  // those signals, so the user's control values survive a refresh.
  filling_ = true;
  ArrayList->clear();
  QTreeWidgetItem* chosen = nullptr;
  for (const ArrayRow& row : catalog_->Rows()) {
    auto* item = new QTreeWidgetItem;
    item->setText(ColName, Text(row.Name));
    item->setText(ColLine, QString::number(row.Line));
    item->setText(ColType, Text(row.TypeText));
    item->setText(ColCount, QString::number(row.Count));
    item->setText(ColFormat, row.Found.Format.empty() ? QStringLiteral("?") : Text(row.Found.Format));
    QString size = row.Found.Width > 0 && row.Found.Height > 0
                       ? QStringLiteral("%1 x %2").arg(row.Found.Width).arg(row.Found.Height)
                       : QStringLiteral("?");
    if (row.Found.StrideBytes > 0) size += QStringLiteral(", stride %1").arg(row.Found.StrideBytes);
    item->setText(ColSize, size);
    item->setText(ColFrom, row.Problem.empty() ? Text(row.SizeFrom) : Text(row.Problem));
    QString tip = QStringLiteral("format: %1\nsize: %2").arg(Text(row.FormatFrom), Text(row.SizeFrom));
    if (!row.Problem.empty()) tip += QStringLiteral("\n") + Text(row.Problem);
    for (int c = 0; c < ColumnCount; ++c) item->setToolTip(c, tip);
    item->setTextAlignment(ColLine, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(ColCount, Qt::AlignRight | Qt::AlignVCenter);
    ArrayList->addTopLevelItem(item);
    if (!chosen && !chosenName.empty() && row.Name == chosenName) chosen = item;
  }
  // FillControls clears filling_ when it ends, so it is set again right after the call to cover
  // the rest of the filling.
  if (!chosen && !catalog_->Rows().empty()) {
    // Nothing chosen yet: the first array that has a format and a size (else the first), with
    // what was found in the controls, and the editor's caret left where the user has it.
    std::size_t first = 0;
    for (std::size_t i = 0; i < catalog_->Rows().size(); ++i) {
      const ArrayRow& row = catalog_->Rows()[i];
      // Only the width is tested. A row with no problem and a positive width is taken even if its
      // height is 0. If no row qualifies, row 0 is chosen.
      if (row.Problem.empty() && row.Found.Width > 0) {
        first = i;
        break;
      }
    }
    chosen = ArrayList->topLevelItem(static_cast<int>(first));
    ArrayList->setCurrentItem(chosen);
    FillControls(catalog_->Rows()[first]);
    filling_ = true;
  } else if (chosen) {
    ArrayList->setCurrentItem(chosen);
  }
  filling_ = false;

  const std::size_t count = catalog_->Rows().size();
  // For example, 3 rows read "3 arrays in the source.".
  LabelArrayStatus->setText(count == 0   ? QStringLiteral("No array in the source.")
                            : count == 1 ? QStringLiteral("1 array in the source.")
                                         : QStringLiteral("%1 arrays in the source.").arg(count));
  // The thumbnail is redrawn before Refreshed is emitted, so listeners see a complete page.
  ShowThumbnail();
  emit Refreshed();
}

// For "auto" with a chosen row, this returns the found format, which may be empty. Without a row
// it returns the combo text, even "auto".
QString TArraysPage::EffectiveFormat() const {
  const QString chosen = ComboArrayFormat->currentText();
  const auto row = ChosenRow();
  if (chosen == QLatin1String(AutoFormat.data(), AutoFormat.size()) && row)
    return Text(catalog_->Rows()[*row].Found.Format);
  return chosen;
}

void TArraysPage::FillControls(const ArrayRow& row) {
  filling_ = true;
  // The found format by name where it is one of the table's; a file or header as found.
  const int format = ComboArrayFormat->findText(Text(row.Found.Format));
  ComboArrayFormat->setCurrentIndex(format >= 0 ? format : 0);
  SpinArrayWidth->setValue(row.Found.Width);
  SpinArrayHeight->setValue(row.Found.Height);
  SpinArrayStride->setValue(row.Found.StrideBytes);
  // The button is on only when ByteSwappedFormat gives a partner for the effective format.
  BtnSwapBytes->setEnabled(!ByteSwappedFormat(EffectiveFormat().toStdString()).empty());
  filling_ = false;
}

// The order of steps is: refill the controls, select the array's text in the editor, redraw the
// thumbnail, then describe the reading with the new control values.
void TArraysPage::ArrayListChange(QObject* Sender) {
  if (filling_) return;
  const auto row = ChosenRow();
  if (!row) return;
  FillControls(catalog_->Rows()[*row]);
  ArrayListClick(Sender);
  ShowThumbnail();
  DescribeReading();
}

// Begin and End are passed to SCI_SETSEL as the anchor and the caret, so the array's source range
// becomes the editor selection.
void TArraysPage::ArrayListClick(QObject*) {
  const auto row = ChosenRow();
  // Offsets are of the text as read: select only while the editor still holds that text.
  if (!row || !IsCurrent()) return;
  const ArrayRow& chosen = catalog_->Rows()[*row];
  editor_->SendScintilla(QsciScintillaBase::SCI_SETSEL, chosen.Begin, chosen.End);
}

void TArraysPage::ArrayViewChange(QObject*) {
  if (filling_) return;
  BtnSwapBytes->setEnabled(!ByteSwappedFormat(EffectiveFormat().toStdString()).empty());
  DescribeReading();
}

// Choosing the partner's entry changes the combo's index, which runs ArrayViewChange to re-check
// the button and re-describe. From "auto", this leaves the explicit partner format selected.
void TArraysPage::BtnSwapBytesClick(QObject*) {
  const std::string_view partner = ByteSwappedFormat(EffectiveFormat().toStdString());
  if (partner.empty()) return;
  ComboArrayFormat->setCurrentText(QString::fromLatin1(partner.data(), static_cast<qsizetype>(partner.size())));
}

int TArraysPage::PictureCount() const {
  if (!catalog_) return 0;
  int count = 0;
  // The bool adds 0 or 1: a row counts when it has no problem and a found format, whatever its
  // size.
  for (const ArrayRow& row : catalog_->Rows()) count += row.Problem.empty() && !row.Found.Format.empty();
  return count;
}

// The thumbnail always shows the row read with "auto" (what was found), never the controls'
// settings. The words from DescribeReading are what follow the controls.
void TArraysPage::ShowThumbnail() {
  ArrayThumbnail->clear();
  const auto row = ChosenRow();
  // A large picture is not drawn twice on the GUI thread for a stamp: the viewer shows it.
  if (!row || catalog_->Rows()[*row].Count > MaxThumbnailElements) return;
  const pixels::DecodeResult drawn = catalog_->Decode(*row, ArrayView{std::string(AutoFormat)});
  if (!drawn.Picture) return;
  const pixels::PixelImage& image = drawn.Picture->Image;
  // The QImage borrows image.Pixels, four bytes per pixel with no row padding. drawn owns those
  // pixels until the method returns, and scaled() and fromImage() make their own copies before
  // then.
  const QImage wrapped(reinterpret_cast<const uchar*>(image.Pixels.data()), image.Width, image.Height,
                       static_cast<qsizetype>(image.Width) * 4, QImage::Format_RGBA8888);
  ArrayThumbnail->setPixmap(
      QPixmap::fromImage(wrapped.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

// The workspace gets the editor's whole text with an empty name. If MayDropSource refuses, the
// workspace is shown but keeps its current source.
void TArraysPage::BtnOpenWorkspaceClick(QObject*) {
  TWorkspace* workspace = ShowWorkspace();
  if (!workspace->MayDropSource()) return;
  const std::string_view text = EditorBytes(editor_);
  workspace->SetSource(QByteArray(text.data(), static_cast<qsizetype>(text.size())), QString());
}

void TArraysPage::DescribeReading() {
  // The picture is the workspace's; here the reading is said in words.
  const auto row = ChosenRow();
  if (!row) return;
  const ArrayRow& chosen = catalog_->Rows()[*row];
  // This decodes with the controls' view, so the status shows either the size that view yields or
  // the decoder's error for it.
  const pixels::DecodeResult result = catalog_->Decode(*row, CurrentView());
  const QString caption = Text(chosen.Name);
  if (result.Picture)
    LabelArrayStatus->setText(QStringLiteral("%1: %2 x %3 pixels")
                                  .arg(caption)
                                  .arg(result.Picture->Image.Width)
                                  .arg(result.Picture->Image.Height));
  else
    LabelArrayStatus->setText(caption + QStringLiteral(": ") + Text(result.Error));
}

void TArraysPage::BtnViewArrayClick(QObject*) {
  // The flag is cleared on every call, so a deferred request runs once when the background reading
  // lands and not again.
  viewWanted_ = false;
  if (!IsCurrent()) {
    if (working_) {
      // The reading in the background is on its way: the workspace opens when it lands.
      viewWanted_ = true;
      return;
    }
    // Asked for now: read the text here rather than wait for the pause in typing.
    refreshTimer_.stop();
    // Any copy still being taken is dropped, and no thread is running because working_ is false
    // here. The text is then read on the GUI thread with the current revision, which makes
    // IsCurrent true.
    snapshot_->Abandon();
    ApplyCatalog(std::make_shared<const ArrayCatalog>(std::string(EditorBytes(editor_))), revision_);
  }
  // If nothing was chosen before, this is the default row ApplyCatalog picked.
  const auto row = ChosenRow();
  if (!row) {
    LabelArrayStatus->setText(QStringLiteral("No array in the source: nothing to view."));
    return;
  }
  TWorkspace* workspace = ShowWorkspace();
  if (!workspace->MayDropSource()) return;
  const std::string_view text = EditorBytes(editor_);
  // The array is given to the workspace by name, together with the controls' view, alongside a
  // fresh copy of the editor's text.
  workspace->ShowArray(QByteArray(text.data(), static_cast<qsizetype>(text.size())), catalog_->Rows()[*row].Name,
                       CurrentView());
}

}  // namespace quorvel
