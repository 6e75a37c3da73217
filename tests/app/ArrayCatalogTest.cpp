// SPDX-License-Identifier: GPL-3.0-or-later
// The way from a pixel to its literal and back, without windows: literal extents in every
// form the reader gives offsets for, the element under a text position, and the pixel of an
// element in layouts where pixels and elements do not pair one to one.
#include <QTest>

#include "ArrayCatalog.h"
#include "PixelFormat.h"
#include "PixelLayout.h"

using namespace quorvel;

class ArrayCatalogTest : public QObject {
  Q_OBJECT
 private slots:
  void literalExtent_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("literal");
    QTest::newRow("hex") << QByteArray("{ 0x1F, 2 }") << 2 << QByteArray("0x1F");
    QTest::newRow("suffix") << QByteArray("{0xFFu,}") << 1 << QByteArray("0xFFu");
    QTest::newRow("decimal at the end") << QByteArray("{ 255") << 2 << QByteArray("255");
    QTest::newRow("minus and blank") << QByteArray("{ - 12, 3 }") << 2 << QByteArray("- 12");
    QTest::newRow("separator") << QByteArray("{ 1'000'000 }") << 2 << QByteArray("1'000'000");
    QTest::newRow("character") << QByteArray("{ 'a', '\\'' }") << 2 << QByteArray("'a'");
    QTest::newRow("escaped quote") << QByteArray("{ 'a', '\\'' }") << 7 << QByteArray("'\\''");
    QTest::newRow("octal escape") << QByteArray("\"\\1012\"") << 1 << QByteArray("\\101");
    QTest::newRow("short octal") << QByteArray("\"\\0x\"") << 1 << QByteArray("\\0");
    QTest::newRow("hex escape") << QByteArray("\"\\x4Fg\"") << 1 << QByteArray("\\x4F");
    QTest::newRow("simple escape") << QByteArray("\"\\n\"") << 1 << QByteArray("\\n");
    QTest::newRow("whole string") << QByteArray("{ \"ab\\\"c\", \"d\" }") << 2 << QByteArray("\"ab\\\"c\"");
    QTest::newRow("escape cut by the end") << QByteArray("\"\\x") << 1 << QByteArray("\\x");
    QTest::newRow("past the end") << QByteArray("{ 1 }") << 9 << QByteArray();
    QTest::newRow("spliced") << QByteArray("{ 0x1\\\n2, 3 }") << 2 << QByteArray("0x1\\\n2");
    QTest::newRow("spliced twice, CR LF") << QByteArray("{ 0x\\\r\n1\\\r\n2 }") << 2 << QByteArray("0x\\\r\n1\\\r\n2");
    QTest::newRow("splice after the literal") << QByteArray("{ 0x12\\\n, 3 }") << 2 << QByteArray("0x12");
  }
  void literalExtent() {
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(QByteArray, literal);
    const auto [begin, end] = LiteralExtent(std::string_view(text.constData(), text.size()), offset);
    QCOMPARE(begin, static_cast<std::uint32_t>(offset));
    QCOMPARE(text.mid(begin, end - begin), literal);
  }

  void elementsOfAStringAndTheirLiterals() {
    // A string's bytes: plain characters (one UTF-8 character may give several bytes) and escapes.
    const std::string text = "const char s[] = \"a\\x42\xC3\xA9\\101\";\nint after;\n";
    ArrayCatalog catalog(text);
    QCOMPARE(catalog.Rows().size(), std::size_t(1));
    QCOMPARE(catalog.Rows()[0].Count, std::size_t(5));  // a, B, two bytes of e-acute, A
    const auto literal = [&](std::uint32_t element) {
      const auto range = catalog.LiteralOf(0, element);
      return range ? QByteArray::fromStdString(text.substr(range->first, range->second - range->first))
                   : QByteArray("-");
    };
    QCOMPARE(literal(0), QByteArray("a"));
    QCOMPARE(literal(1), QByteArray("\\x42"));
    QCOMPARE(literal(4), QByteArray("\\101"));
    QCOMPARE(literal(5), QByteArray("-"));
    // Every position from a literal up to the next one belongs to it; outside the array, none.
    const auto at = [&](std::size_t pos) { return catalog.ElementAt(0, static_cast<std::uint32_t>(pos)); };
    const std::size_t x42 = text.find("\\x42");
    QCOMPARE(at(x42), std::optional<std::uint32_t>(1));
    QCOMPARE(at(x42 + 3), std::optional<std::uint32_t>(1));
    QCOMPARE(at(text.find("\\101") + 1), std::optional<std::uint32_t>(4));
    QCOMPARE(at(text.find('"') - 1), std::optional<std::uint32_t>());
    QCOMPARE(at(text.find("after")), std::optional<std::uint32_t>());
  }

  void pixelOfElement_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("pixel");  // -1: none
    // Three bytes a pixel: the second byte of pixel 1 is still pixel 1.
    QTest::newRow("rgb888") << "rgb888" << 2 << 2 << 0 << 4 << 1;
    // Eight pixels a byte: the byte's first pixel.
    QTest::newRow("mono") << "mono" << 16 << 2 << 0 << 3 << 24;
    // Pages of 8 rows, one byte a column: byte 17 is column 1 of the third page, top row 16.
    QTest::newRow("mono-vertical") << "mono-vertical" << 8 << 24 << 0 << 17 << 16 * 8 + 1;
    // A padding byte of a stride belongs to no pixel: the last pixel before it.
    QTest::newRow("stride padding") << "gray8" << 3 << 2 << 4 << 3 << 2;
    QTest::newRow("past the picture") << "gray8" << 2 << 2 << 0 << 40 << 3;
  }
  void pixelOfElement() {
    QFETCH(QString, format);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(int, element);
    QFETCH(int, pixel);
    std::vector<std::uint32_t> values(64);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i * 37);
    pixels::PixelLayout layout;
    layout.Format = pixels::FindPixelFormat(format.toStdString());
    layout.Width = width;
    layout.Height = height;
    layout.StrideBytes = stride;
    const pixels::DecodeResult decoded = pixels::DecodePixels(pixels::ElementSpan{values, 8}, layout);
    QVERIFY2(decoded.Picture, decoded.Error.c_str());
    const auto found = PixelOfElement(*decoded.Picture, static_cast<std::uint32_t>(element));
    QCOMPARE(found ? static_cast<int>(*found) : -1, pixel);
    // Where the elements come in pixel order, the quick search finds the same pixel.
    if (ElementsInPixelOrder(*decoded.Picture)) {
      const auto quick = PixelOfOrderedElement(*decoded.Picture, static_cast<std::uint32_t>(element));
      QCOMPARE(quick ? static_cast<int>(*quick) : -1, pixel);
    } else {
      QCOMPARE(format, QStringLiteral("mono-vertical"));  // the one layout out of order
    }
  }

  void byteSwappedPartners() {
    for (const pixels::PixelFormat& format : pixels::AllPixelFormats()) {
      const std::string_view partner = ByteSwappedFormat(format.Name);
      if (partner.empty()) continue;
      const pixels::PixelFormat* other = pixels::FindPixelFormat(partner);
      QVERIFY2(other, partner.data());
      QCOMPARE(other->BitsPerPixel, format.BitsPerPixel);
      QVERIFY(ByteSwappedFormat(partner) == format.Name);
    }
    QVERIFY(ByteSwappedFormat("rgb565") == "rgb565be");
    QVERIFY(ByteSwappedFormat("gray8").empty());
  }
};

QTEST_GUILESS_MAIN(ArrayCatalogTest)
#include "ArrayCatalogTest.moc"
