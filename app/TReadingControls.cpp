// SPDX-License-Identifier: GPL-3.0-or-later
#include "TReadingControls.h"

#include <QFormLayout>
#include <QHBoxLayout>

#include "PixelFormat.h"

namespace quorvel {

namespace {

// Upper bound for the width and height spin boxes. The stride box is given its own bound of 1 <<
// 30 bytes below.
constexpr int MaxSide = 65535;

// Wraps a Latin-1 string_view in a QString. Its length is passed explicitly, so no terminating
// zero is needed. AutoFormat and every format name go through here.
QString Latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// Builds a spin box that runs from 0 to maximum and shows 0 as the given text instead of a number,
// so 0 can mean "?", "auto" or "packed". Keyboard tracking is on, so each typed digit emits
// valueChanged and leads to a new reading.
QSpinBox* MakeSpin(QWidget* parent, const char* name, const QString& accessible, int maximum, const QString& zero) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setAccessibleName(accessible);
  spin->setRange(0, maximum);
  spin->setSpecialValueText(zero);
  spin->setKeyboardTracking(true);
  spin->setAccelerated(true);
  return spin;
}

}  // namespace

TReadingControls::TReadingControls(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ReadingControls"));
  FormatFilter = new QLineEdit(this);
  FormatFilter->setObjectName(QStringLiteral("FormatFilter"));
  FormatFilter->setAccessibleName(QStringLiteral("Filter the formats"));
  FormatFilter->setPlaceholderText(QStringLiteral("filter: 565, lvgl, alpha ..."));
  FormatFilter->setClearButtonEnabled(true);
  ComboFormat = new QComboBox(this);
  ComboFormat->setObjectName(QStringLiteral("ComboFormat"));
  ComboFormat->setAccessibleName(QStringLiteral("Pixel format"));
  ComboFormat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboFormat->setMinimumContentsLength(16);
  // Run before any signal is connected. With the combo still empty, the current choice is taken as
  // AutoFormat, so the auto entry comes out listed and current.
  ApplyFilter({});
  SpinWidth = MakeSpin(this, "SpinWidth", QStringLiteral("Width in pixels"), MaxSide, QStringLiteral("?"));
  SpinHeight = MakeSpin(this, "SpinHeight", QStringLiteral("Height in pixels"), MaxSide, QStringLiteral("auto"));
  SpinHeight->setToolTip(
      QStringLiteral("Follows the width from the element count until you type one; 0: follow again"));
  SpinStride = MakeSpin(this, "SpinStride", QStringLiteral("Row stride in bytes"), 1 << 30, QStringLiteral("packed"));
  SpinStride->setToolTip(QStringLiteral("Bytes from one row's start to the next; packed: no padding"));
  CheckSwapBytes = new QCheckBox(QStringLiteral("S&wap bytes"), this);
  CheckSwapBytes->setObjectName(QStringLiteral("CheckSwapBytes"));
  CheckSwapBytes->setAccessibleName(QStringLiteral("Swap bytes"));
  CheckSwapBytes->setToolTip(QStringLiteral("The same format with its bytes in the other order (rgb565 and rgb565be)"));

  // Each label gets its field as buddy, so the label's & shortcut moves the focus to that field.
  const auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  auto* form = new QFormLayout(this);
  form->setContentsMargins(4, 4, 4, 4);
  form->addRow(label(QStringLiteral("F&ilter :"), FormatFilter), FormatFilter);
  form->addRow(label(QStringLiteral("&Format :"), ComboFormat), ComboFormat);
  auto* size = new QHBoxLayout;
  size->addWidget(SpinWidth, 1);
  size->addWidget(label(QStringLiteral("&Height :"), SpinHeight));
  size->addWidget(SpinHeight, 1);
  form->addRow(label(QStringLiteral("Wid&th :"), SpinWidth), size);
  auto* stride = new QHBoxLayout;
  stride->addWidget(SpinStride, 1);
  stride->addWidget(CheckSwapBytes);
  form->addRow(label(QStringLiteral("St&ride :"), SpinStride), stride);
  setTabOrder(FormatFilter, ComboFormat);
  setTabOrder(ComboFormat, SpinWidth);
  setTabOrder(SpinWidth, SpinHeight);
  setTabOrder(SpinHeight, SpinStride);
  setTabOrder(SpinStride, CheckSwapBytes);

  connect(FormatFilter, &QLineEdit::textChanged, this, &TReadingControls::ApplyFilter);
  // Format, width and stride pass true so that a height the user has not typed is worked out
  // again. Swap bytes passes false because it leaves the height as it is.
  connect(ComboFormat, &QComboBox::currentIndexChanged, this, [this] { UserChanged(true); });
  connect(SpinWidth, &QSpinBox::valueChanged, this, [this] { UserChanged(true); });
  connect(SpinStride, &QSpinBox::valueChanged, this, [this] { UserChanged(true); });
  connect(CheckSwapBytes, &QCheckBox::toggled, this, [this] { UserChanged(false); });
  // A user edit of the height. A positive value pins it. 0, shown as "auto", releases it and
  // passes true, so UserChanged fills in the followed height at once. Values set by Fill or by
  // UserChanged itself arrive with filling_ raised and are ignored.
  connect(SpinHeight, &QSpinBox::valueChanged, this, [this](int value) {
    if (filling_) return;
    heightTyped_ = value > 0;
    UserChanged(!heightTyped_);
  });
}

// Reads the item's data, which is the bare format name, not its display text. An empty name, as
// when no item is current, falls back to AutoFormat.
QString TReadingControls::FormatShown() const {
  const QString name = ComboFormat->currentData().toString();
  return name.isEmpty() ? Latin1(AutoFormat) : name;
}

// Rebuilds the combo from AutoFormat plus every known format, keeping those whose name or summary
// contains the filter, ignoring case. For example, "565" keeps every entry mentioning 565.
// filling_ is raised so the clear and refill do not reach UserChanged. It is then restored rather
// than cleared, because Fill may already hold it.
void TReadingControls::ApplyFilter(const QString& filter) {
  // The choice survives a filter that hides it: it stays the first entry.
  const QString current = ComboFormat->count() > 0 ? FormatShown() : Latin1(AutoFormat);
  const bool wasFilling = std::exchange(filling_, true);
  ComboFormat->clear();
  const auto add = [&](const QString& name, const QString& summary) {
    const bool chosen = name == current;
    if (!chosen && !filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive) &&
        !summary.contains(filter, Qt::CaseInsensitive))
      return;
    // The display text is "name — summary". The bare name goes into the item data, which
    // FormatShown and findData read.
    ComboFormat->addItem(name + QStringLiteral(" — ") + summary, name);
    ComboFormat->setItemData(ComboFormat->count() - 1, summary, Qt::ToolTipRole);
    if (chosen) ComboFormat->setCurrentIndex(ComboFormat->count() - 1);
  };
  add(Latin1(AutoFormat), QStringLiteral("as the source says, or as the finder guessed"));
  for (const pixels::PixelFormat& format : pixels::AllPixelFormats())
    add(Latin1(format.Name), QString::fromUtf8(format.Summary.data(), static_cast<qsizetype>(format.Summary.size())));
  filling_ = wasFilling;
}

// Swap bytes replaces the format with its byte-swapped twin. For auto, it uses the twin of the
// format found for the array, held in foundFormat_. When ByteSwappedFormat gives an empty name,
// the format stays as it is. Width, height and stride keep the spin boxes' 0 for unknown, auto and
// packed.
ArrayView TReadingControls::View() const {
  ArrayView view;
  view.Format = FormatShown().toStdString();
  if (CheckSwapBytes->isChecked()) {
    const std::string base = view.Format == AutoFormat ? foundFormat_ : view.Format;
    const std::string_view swapped = ByteSwappedFormat(base);
    if (!swapped.empty()) view.Format = std::string(swapped);
  }
  view.Width = SpinWidth->value();
  view.Height = SpinHeight->value();
  view.StrideBytes = SpinStride->value();
  return view;
}

void TReadingControls::Fill(const ArrayRow& row) {
  filling_ = true;
  foundFormat_ = row.Found.Format;
  // Clearing the filter runs ApplyFilter with an empty filter, which lists everything with auto
  // first. Index 0 below is therefore auto.
  FormatFilter->clear();
  ComboFormat->setCurrentIndex(0);
  SpinWidth->setValue(row.Found.Width);
  SpinHeight->setValue(row.Found.Height);
  SpinStride->setValue(row.Found.StrideBytes);
  CheckSwapBytes->setChecked(false);
  // Swap bytes is offered only when the found format has a swapped twin or the row holds raw
  // pixels.
  CheckSwapBytes->setEnabled(!ByteSwappedFormat(row.Found.Format).empty() || row.RawPixels);
  heightTyped_ = false;
  filling_ = false;
}

void TReadingControls::Fill(const ArrayRow& row, const ArrayView& view) {
  Fill(row);
  filling_ = true;
  // findData gives -1 for a name not in the list. The combo then stays on auto from the plain
  // Fill.
  const int format = ComboFormat->findData(Latin1(view.Format));
  if (format >= 0) ComboFormat->setCurrentIndex(format);
  SpinWidth->setValue(view.Width);
  SpinHeight->setValue(view.Height);
  SpinStride->setValue(view.StrideBytes);
  ArrayView followed = View();
  followed.Height = 0;
  // The height counts as typed only if it is positive and differs from what HeightFor gives for
  // the same view with height 0. A view whose height equals the followed one therefore keeps
  // following. Without HeightFor, any positive height counts as typed.
  heightTyped_ = view.Height > 0 && (!HeightFor || HeightFor(followed) != view.Height);
  filling_ = false;
}

// Clamped at 1 so Alt+Left never reaches 0, which the box shows as "?". The valueChanged that
// follows goes through UserChanged(true), so an untyped height follows the new width.
void TReadingControls::StepWidth(int delta) { SpinWidth->setValue(std::max(1, SpinWidth->value() + delta)); }

// Unless the height is typed, asks HeightFor for the height the elements fill at the new width.
// The view's height is set to 0 so the old height does not enter the sum. The result is set under
// filling_ so the height handler does not mark it as typed, and 0 leaves the box alone. Changed is
// emitted once at the end.
void TReadingControls::UserChanged(bool widthOrFormat) {
  if (filling_) return;
  if (widthOrFormat && !heightTyped_ && HeightFor) {
    ArrayView view = View();
    view.Height = 0;
    if (const int height = HeightFor(view); height > 0) {
      filling_ = true;
      SpinHeight->setValue(height);
      filling_ = false;
    }
  }
  emit Changed();
}

}  // namespace quorvel
