// SPDX-License-Identifier: GPL-3.0-or-later
// Which geometry of a freshly framed window is the window manager's answer to its placement
// (made again) and which is a user's move or resize (left as it is).
#include <QTest>

#include "FramePlacement.h"

using namespace quorvel;

Q_DECLARE_METATYPE(PlacementVerdict)

namespace {
// A decoration as a window manager draws it: a border of 1 and a title bar of 20.
QRect FrameOf(QRect client) { return client.adjusted(-1, -20, 1, 1); }

const QPoint kAsked(700, 300);    // where the frame was asked to go
const QSize kWanted(128, 128);    // the client size asked for
const QSize kShown(1280, 1024);   // the client size it was shown with
const QSize kFramed(1280, 1003);  // the size the window manager framed it at, kept within the screen
const QPoint kClientInPlace = kAsked + QPoint(1, 20);
}  // namespace

class FramePlacementTest : public QObject {
  Q_OBJECT
 private slots:
  void judge_data() {
    QTest::addColumn<QRect>("client");
    QTest::addColumn<bool>("wantsSize");  // the render window's placement gives a size; a centring does not
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<bool>("first");
    QTest::addColumn<PlacementVerdict>("verdict");
    const QRect inPlace(kClientInPlace, kWanted);
    QTest::newRow("in place at the asked size") << inPlace << true << kAsked << false << PlacementVerdict::InPlace;
    QTest::newRow("first after framing: client area where the frame was asked")
        << QRect(kAsked, kShown) << true << kAsked << true << PlacementVerdict::Framing;
    QTest::newRow("first after framing: anywhere, any size")
        << QRect(QPoint(40, 60), QSize(300, 200)) << true << kAsked << true << PlacementVerdict::Framing;
    QTest::newRow("first after framing: already in place")
        << inPlace << true << kAsked << true << PlacementVerdict::InPlace;
    QTest::newRow("client area where the frame was asked, asked size")
        << QRect(kAsked, kWanted) << true << kAsked << false << PlacementVerdict::Framing;
    QTest::newRow("late answer with the shown size")
        << QRect(kClientInPlace, kShown) << true << kAsked << false << PlacementVerdict::Framing;
    QTest::newRow("late answer with the framed size")
        << QRect(kClientInPlace, kFramed) << true << kAsked << false << PlacementVerdict::Framing;
    QTest::newRow("user's resize, frame kept in place")
        << QRect(kClientInPlace, QSize(200, 150)) << true << kAsked << false << PlacementVerdict::UserChange;
    QTest::newRow("user's resize by one pixel")
        << QRect(kClientInPlace, QSize(129, 128)) << true << kAsked << false << PlacementVerdict::UserChange;
    QTest::newRow("user's move at the asked size")
        << QRect(QPoint(200, 100), kWanted) << true << kAsked << false << PlacementVerdict::UserChange;
    QTest::newRow("user's move at the shown size")
        << QRect(QPoint(200, 100), kShown) << true << kAsked << false << PlacementVerdict::UserChange;
    QTest::newRow("user's move and resize")
        << QRect(QPoint(200, 100), QSize(300, 90)) << true << kAsked << false << PlacementVerdict::UserChange;
    // A centring: the frame grown by the decoration moves the centre.
    QTest::newRow("centring: frame at the asked point, centre moved by the decoration")
        << QRect(kClientInPlace, kShown) << false << kAsked - QPoint(1, 10) << false << PlacementVerdict::Framing;
    QTest::newRow("centring: in place") << QRect(kClientInPlace, kShown) << false << kAsked << false
                                        << PlacementVerdict::InPlace;
    QTest::newRow("centring: user's resize in place")
        << QRect(kClientInPlace, QSize(900, 700)) << false << kAsked << false << PlacementVerdict::UserChange;
    QTest::newRow("centring: user's move")
        << QRect(QPoint(5, 25), kShown) << false << kAsked << false << PlacementVerdict::UserChange;
  }
  void judge() {
    QFETCH(QRect, client);
    QFETCH(bool, wantsSize);
    QFETCH(QPoint, target);
    QFETCH(bool, first);
    QFETCH(PlacementVerdict, verdict);
    PlacementReading reading;
    reading.client = client;
    reading.frame = FrameOf(client);
    reading.target = target;
    reading.asked = kAsked;
    if (wantsSize) reading.wantedSize = kWanted;
    reading.shownSize = kShown;
    reading.framedSize = first ? client.size() : kFramed;
    reading.firstSinceFramed = first;
    QCOMPARE(static_cast<int>(JudgePlacement(reading)), static_cast<int>(verdict));
  }
};

QTEST_GUILESS_MAIN(FramePlacementTest)
#include "FramePlacementTest.moc"
