/*
 * Checks page flow, table widths, text wrapping, glyph placing, QR codes and stream compression of
 * the PDF writer. Most tests build a PdfDocument from shared elements, turn it into bytes and read
 * those back with command-line PDF tools, so page breaks are judged on the finished file. Others
 * ask elements for widths and heights directly, or compare the theme's quick glyph path with Qt's
 * own text layout. Expected texts are chosen so that one cannot be mistaken for part of another,
 * since the checks count and search plain substrings.
 */
#include "printing/invoice_fonts.h"
#include "printing/pdf/pdf_document.h"
#include "printing/pdf/pdf_layout.h"
#include "printing/pdf/pdf_qr_code.h"
#include "printing/pdf/pdf_table.h"
#include "printing/pdf/pdf_text.h"
#include "printing/pdf_reader.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <zlib.h>
#endif

namespace tarsin {
namespace {

using namespace test;

PdfTheme theme()
{
    return pdfThemeFromFonts(loadInvoiceFonts());
}

// Rows run from 1 and hold their number, "Row n" and n times 7, so row 4 reads 4, "Row 4", 28. The
// word "Heading" is in the header alone, which lets tests count it to see how often the header is
// drawn.
std::shared_ptr<PdfTable> numberedTable(int rows)
{
    PdfTableStyle style;
    style.grid = PdfBorder{1, Qt::black};
    style.headerText.bold = true;
    auto table = std::make_shared<PdfTable>(
        std::vector<PdfTableColumn>{PdfTableColumn::natural(PdfCellAlign::Center),
                                    PdfTableColumn::flex(1),
                                    PdfTableColumn::natural(PdfCellAlign::Right)},
        style);
    table->setHeader({QStringLiteral("No"), QStringLiteral("Heading"), QStringLiteral("Value")});
    for (int i = 1; i <= rows; ++i)
        table->addRow(
            {QString::number(i), QStringLiteral("Row %1").arg(i), QString::number(i * 7)});
    return table;
}

TEST(PdfDocument, APageSetFlowsTablesOverPagesWithHeadingAndFooterOnEach)
{
    PdfDocument pdf(theme());
    pdf.addPageSet({QSizeF(595.2756, 841.8898), QMarginsF(32, 32, 32, 32)},
                   {std::make_shared<PdfText>(QStringLiteral("Opening")),
                    std::make_shared<PdfSpace>(16), numberedTable(120),
                    std::make_shared<PdfText>(QStringLiteral("Closing"))},
                   std::make_shared<PdfText>(QStringLiteral("Page footer")));
    ASSERT_GE(pdf.pageCount(), 3);
    const QByteArray bytes = pdf.toPdf();
    ASSERT_EQ(pdfPageSizes(bytes).size(), pdf.pageCount());
    QString all;
    for (int page = 1; page <= pdf.pageCount(); ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfText(bytes, page, page);
        // One heading on the last page too means that "Closing" shares that page with table rows
        // and does not stand there alone.
        EXPECT_EQ(text.count(QStringLiteral("Heading")), 1);
        EXPECT_EQ(text.count(QStringLiteral("Page footer")), 1);
        EXPECT_EQ(text.contains(QStringLiteral("Opening")), page == 1);
        EXPECT_EQ(text.contains(QStringLiteral("Closing")), page == pdf.pageCount());
        all += text;
    }
    QStringList rows;
    // The space at the end keeps "Row 1 " from matching inside "Row 10" or "Row 100". It is there
    // in the extracted text because the value column follows on the same line.
    for (int i = 1; i <= 120; ++i)
        rows << QStringLiteral("Row %1 ").arg(i);
    QString missing;
    EXPECT_TRUE(containsInOrder(all, rows, &missing)) << missing.toStdString();
}

TEST(PdfDocument, FiguresInWholeColumnsNeverBreakAndHeadingsBreakOnlyBetweenWords)
{
    const PdfTheme look = theme();
    PdfTableStyle style;
    auto table = std::make_shared<PdfTable>(
        std::vector<PdfTableColumn>{
            PdfTableColumn::flex(3), PdfTableColumn::whole(PdfCellAlign::Right),
            PdfTableColumn::whole(PdfCellAlign::Right), PdfTableColumn::whole(PdfCellAlign::Right)},
        style);
    table->setHeader({QStringLiteral("Description"), QStringLiteral("Taxable value"),
                      QStringLiteral("Rate"), QStringLiteral("Amount")});
    table->addRow({QStringLiteral("Basmati rice premium"), QStringLiteral("3,07,275.50"),
                   QStringLiteral("30.13"), QStringLiteral("11010000")});
    // Far too narrow for everything: the figures keep their width, the description gives way.
    const std::vector<double> widths = table->columnWidths(look, 150);
    // A column's width includes the padding on both sides of its text, so it is added to a text's
    // natural width and taken off again before wrapping.
    const double padding = 2 * style.cellPadding;
    for (int column = 1; column <= 3; ++column) {
        const PdfText figure(column == 1   ? QStringLiteral("3,07,275.50")
                             : column == 2 ? QStringLiteral("30.13")
                                           : QStringLiteral("11010000"),
                             style.bodyText);
        // The 0.01 allows for rounding in the sums of widths; a column that is really too narrow
        // for its figure still fails.
        EXPECT_GE(widths[std::size_t(column)] + 0.01, figure.naturalWidth(look) + padding)
            << column;
    }
    // The heading may wrap, but its longest word has to fit whole, so the column is at least as
    // wide as "Taxable".
    const PdfText word(QStringLiteral("Taxable"), style.headerText);
    EXPECT_GE(widths[1] + 0.01, word.naturalWidth(look) + padding);
    const PdfText heading(QStringLiteral("Taxable value"), style.headerText);
    EXPECT_EQ(heading.wrappedLines(look, widths[1] - padding),
              (QStringList{QStringLiteral("Taxable"), QStringLiteral("value")}));
}

TEST(PdfDocument, WhatIsKeptWithATableTakesItsLastRowsAlongAndPagesKnowTheirNumber)
{
    const PdfPageFooter footer = [](int page, int count) -> PdfElementPtr {
        return std::make_shared<PdfText>(QStringLiteral("Page %1 of %2").arg(page).arg(count));
    };
    const PdfPageGeometry geometry{QSizeF(400, 400), QMarginsF(20, 20, 20, 20)};
    // Rows that just fill the first page leave no room for the closing block under them.
    int rows = 1;
    // Tries one row more each time and stops when rows + 1 no longer fits on one page. If 15 rows
    // fit and 16 do not, the loop ends with rows at 15, whatever the font's line height is.
    for (;; ++rows) {
        PdfDocument probe(theme());
        probe.addPageSet(geometry, {numberedTable(rows + 1)}, footer);
        if (probe.pageCount() > 1)
            break;
    }
    // The space of 200 takes more than half of the 360 points between the margins, so the block
    // cannot fit under a full table and has to move to the second page.
    const auto closing = std::make_shared<PdfKeepWithPrevious>(
        PdfElements{std::make_shared<PdfSpace>(200),
                    std::make_shared<PdfText>(QStringLiteral("Closing block"))});
    PdfDocument pdf(theme());
    pdf.addPageSet(geometry, {numberedTable(rows), closing}, footer);
    ASSERT_EQ(pdf.pageCount(), 2);
    const QByteArray bytes = pdf.toPdf();
    const QString second = pdfText(bytes, 2, 2);
    // The last two rows move along with the block, under a repeated header, so the block never
    // follows a bare heading. The footer's count of 2 shows that it is made with the total number
    // of pages known.
    EXPECT_TRUE(containsInOrder(second, {"Heading", QStringLiteral("Row %1 ").arg(rows - 1),
                                         QStringLiteral("Row %1 ").arg(rows), "Closing block",
                                         "Page 2 of 2"}))
        << second.toStdString();
    // The row before those two has to stay on the first page: no more is moved than the block
    // needs.
    EXPECT_FALSE(second.contains(QStringLiteral("Row %1 ").arg(rows - 2)));
    EXPECT_TRUE(pdfText(bytes, 1, 1).contains(QStringLiteral("Page 1 of 2")));
}

// A row taller than a page goes on over the next pages at its lines, none clipped.
TEST(PdfDocument, ARowTallerThanAPageSplitsAtItsLines)
{
    QStringList lines;
    // Padding to four digits gives SN0001 to SN0150, so no line is the start of another. With
    // plain numbers SN1 would also be counted in SN10, and the exact count of 1 below would fail.
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Serial SN%1").arg(i, 4, 10, QLatin1Char('0'));
    auto table = numberedTable(2);
    // 987 breaks the pattern of n times 7 and turns up in no serial number, so counting it shows
    // how often this row's value cell is drawn.
    table->addRow({QStringLiteral("3"), lines.join(QLatin1Char('\n')), QStringLiteral("987")});
    table->addRow({QStringLiteral("4"), QStringLiteral("Row 4"), QStringLiteral("28")});
    PdfDocument pdf(theme());
    pdf.addPageSet({QSizeF(419.5, 595.3), QMarginsF(24, 24, 24, 24)}, {table},
                   std::make_shared<PdfText>(QStringLiteral("Page footer")));
    ASSERT_GE(pdf.pageCount(), 3);
    const QByteArray bytes = pdf.toPdf();
    QString all;
    for (int page = 1; page <= pdf.pageCount(); ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfText(bytes, page, page);
        EXPECT_EQ(text.count(QStringLiteral("Heading")), 1);
        all += text;
    }
    for (const QString &line : lines)
        EXPECT_EQ(all.count(line), 1) << qPrintable(line);
    EXPECT_TRUE(all.contains(QStringLiteral("Row 4")));
    EXPECT_EQ(all.count(QStringLiteral("987")), 1); // the row's other cells print once
}

TEST(PdfDocument, APageImageShowsTheTextsHeldToTheEndOfItsPage)
{
    // The canvas holds a row's single lines until something else is drawn; here nothing else
    // is, so the page's end alone must put the figures on it.
    PdfTableStyle style; // no rules and no grid
    // Two equal columns put one text in each half of the page, so dark pixels can be counted for
    // each cell apart.
    auto table = std::make_shared<PdfTable>(
        std::vector<PdfTableColumn>{PdfTableColumn::flex(1),
                                    PdfTableColumn::flex(1, PdfCellAlign::Right)},
        style);
    table->addRow({QStringLiteral("Held"), QStringLiteral("₹1,234.00")});
    PdfDocument pdf(theme());
    pdf.addPageSet({QSizeF(200, 60), QMarginsF(10, 10, 10, 10)}, {table}, PdfPageFooter());
    const QImage image = pdf.pageImage(0, 144);
    int left = 0;
    int right = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Counts a pixel as ink when it is darker than middle grey, which leaves out the faint
            // edges of smoothed letters.
            if (qGray(image.pixel(x, y)) < 128)
                ++(x < image.width() / 2 ? left : right);
        }
    }
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 40);
}

TEST(PdfDocument, ARollPageIsAsTallAsItsContent)
{
    const auto rollOf = [](int lines) {
        PdfDocument pdf(theme());
        auto column = std::make_shared<PdfColumn>();
        for (int i = 0; i < lines; ++i)
            column->add(std::make_shared<PdfSpace>(10));
        pdf.addRollPage(164.4094, QMarginsF(8.5, 8.5, 8.5, 8.5), column);
        return pdf;
    };
    // Ten spaces of 10 make 100, and the margins of 8.5 above and below add 17, which gives 117. A
    // hundred spaces give 1000 + 17 = 1017.
    EXPECT_EQ(rollOf(10).pageSize(0), QSizeF(164.4094, 117));
    EXPECT_EQ(rollOf(100).pageSize(0), QSizeF(164.4094, 1017));
    // The size read from the file has the width in whole points, 164 for 164.4094, while
    // pageSize() above keeps the fraction.
    EXPECT_EQ(pdfPageSizes(rollOf(100).toPdf()), QList<QSizeF>{QSizeF(164, 1017)});
}

TEST(PdfDocument, TextWrapsInItsWidthAndStopsAtItsLineLimit)
{
    const PdfTheme fonts = theme();
    const QString words = QStringLiteral("one two three four five six seven eight nine ten");
    const PdfText oneLine(words, PdfTextStyle{7, false, false, Qt::black});
    const PdfText capped(words, PdfTextStyle{7, false, false, Qt::black}, Qt::AlignLeft, 2);
    const double lineHeight = oneLine.heightFor(fonts, 1000);
    // At a quarter of the full width the text needs at least four lines, and more when words leave
    // space at line ends. That is why the height is checked from below and not for equality.
    const double narrow = oneLine.naturalWidth(fonts) / 4;
    // A width of exactly the natural width must not cause a wrap, so a box measured for its text
    // holds it on one line.
    EXPECT_NEAR(oneLine.heightFor(fonts, oneLine.naturalWidth(fonts)), lineHeight, 0.01);
    EXPECT_GE(oneLine.heightFor(fonts, narrow), 4 * lineHeight - 0.01);
    // The limit of 2 caps the height as well, so a layout does not keep room for lines that are
    // not drawn.
    EXPECT_NEAR(capped.heightFor(fonts, narrow), 2 * lineHeight, 0.01);
}

// What shaping sets for the text: its glyphs, their places from the origin and its advance.
struct Shaped
{
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double advance = 0;
};

// Sets the text on one unwrapped line with QTextLayout and gathers the glyphs of its runs in
// order. This is the reference that the theme's own glyph placing is held to.
Shaped shaped(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    Shaped out;
    for (const QGlyphRun &run : line.glyphRuns()) {
        out.glyphs += run.glyphIndexes();
        // Qt measures glyph positions from the top of the line. Taking off the ascent moves the
        // baseline to y = 0, which matches the origin (0, 0) passed to appendPlainGlyphs.
        for (const QPointF &at : run.positions())
            out.positions.append(at - QPointF(0, line.ascent()));
    }
    out.advance = QFontMetricsF(font).horizontalAdvance(text);
    return out;
}

// A text the theme sets from the character map comes out as shaping would set it, glyph for
// glyph and place for place, over every pair of printable characters (kerned pairs, "fi" and
// the like are left to shaping) and texts of a long report; a bill number is set so.
TEST(PdfDocument, TextsSetFromTheCharacterMapAreWhatShapingSets)
{
    const PdfTheme fonts = theme();
    QStringList texts{QStringLiteral("INV2024-25/0001"),
                      QStringLiteral("PB2025-26/6072"),
                      QStringLiteral("\u20B91,02,912.50"),
                      QStringLiteral("-\u20B928,485.00"),
                      QStringLiteral("31/03/2026"),
                      QStringLiteral("Customer 0639"),
                      QStringLiteral("Sales return"),
                      QStringLiteral("\u2014"),
                      QStringLiteral("Office Traffic AVATAR To: 'quoted' \"x\" ff fi //"),
                      QStringLiteral("Gr\u00FC\u00DFe")};
    // 0x20 to 0x7E is 95 characters, so the two loops add 95 * 95 = 9025 pairs to the ten texts
    // above.
    for (char16_t a = 0x20; a < 0x7F; ++a) {
        for (char16_t b = 0x20; b < 0x7F; ++b) {
            const QChar pair[] = {QChar(a), QChar(b)};
            texts << QString(pair, 2);
        }
    }
    for (const PdfTextStyle &style :
         {PdfTextStyle{9, false, false, Qt::black}, PdfTextStyle{9, true, false, Qt::black}}) {
        const QFont &font = fonts.font(style);
        int plain = 0;
        for (const QString &text : std::as_const(texts)) {
            // These have to be new for each text, because glyphs and positions are appended to and
            // then compared as whole lists.
            QRawFont raw;
            QList<quint32> glyphs;
            QList<QPointF> positions;
            const std::optional<double> advance = fonts.plainAdvance(style, text);
            // Measuring and drawing must agree on which texts are plain. If one took a text and
            // the other did not, it would be laid out by one method and drawn by another.
            ASSERT_EQ(advance.has_value(),
                      fonts.appendPlainGlyphs(style, text, QPointF(0, 0), raw, glyphs, positions))
                << qPrintable(text);
            // No advance means the text is left to shaping, so there is nothing to compare.
            if (!advance)
                continue;
            ++plain;
            const Shaped expected = shaped(text, font);
            EXPECT_EQ(glyphs, expected.glyphs) << qPrintable(text);
            EXPECT_EQ(positions, expected.positions) << qPrintable(text);
            EXPECT_EQ(*advance, expected.advance) << qPrintable(text);
        }
        // Without these checks the loop would also pass if the plain path turned down the very
        // texts it is meant for, as refused texts are skipped.
        EXPECT_TRUE(fonts.plainAdvance(style, QStringLiteral("INV2024-25/0001")));
        EXPECT_TRUE(fonts.plainAdvance(style, QStringLiteral("\u20B91,02,912.50")));
        EXPECT_FALSE(fonts.plainAdvance(style, QStringLiteral("Gr\u00FC\u00DFe")));
        // Most pairs are plain; the few kerned ones are not.
        EXPECT_GT(plain, texts.size() * 3 / 4);
        // At least one text must be refused, or kerned pairs would be set without their kerning.
        EXPECT_LT(plain, texts.size());
    }
}

TEST(PdfDocument, AQrCodeReadsBackAsItsText)
{
    // The link has percent escapes, which must come back as they are: a decoded %26 would read as
    // a new parameter.
    const QString link =
        QStringLiteral("upi://pay?pa=shop@okicici&pn=A%20%26%20B&cu=INR&tn=INV%2F1");
    PdfDocument pdf(theme());
    pdf.addPageSet({QSizeF(300, 300), QMarginsF(40, 40, 40, 40)},
                   {std::make_shared<PdfQrCode>(link, 84)});
    EXPECT_EQ(pdfQrCodes(pdf.toPdf()), QStringList{link});
    // The smallest QR code is 21 modules wide, so any real symbol passes.
    EXPECT_GT(PdfQrCode(link, 84).moduleCount(), 20);
}

#if defined(__linux__)
// The level a zlib stream was compressed at, from its header (0: level 1, 1: levels 2 to 5,
// 2: the default, 3: slower); -1 for bytes that are no zlib stream.
int zlibLevelOf(const QByteArray &bytes)
{
    // The low four bits of the first byte name the method, and both bytes read as one big-endian
    // number must divide by 31. 0x78 0x9C gives 30876 = 31 * 996 and passes. The casts keep bytes
    // above 0x7F from turning negative where char is signed.
    if (bytes.size() < 2 || (quint8(bytes[0]) & 0x0F) != Z_DEFLATED ||
        ((quint8(bytes[0]) << 8) | quint8(bytes[1])) % 31 != 0)
        return -1;
    // The top two bits hold the level class: 0x9C gives 2 and 0x5E gives 1.
    return quint8(bytes[1]) >> 6;
}

TEST(PdfDocument, ItsStreamsAreCompressedFastAndOtherCompressionKeepsItsLevel)
{
    PdfDocument pdf(theme());
    pdf.addPageSet({QSizeF(595.2756, 841.8898), QMarginsF(32, 32, 32, 32)}, {numberedTable(160)});
    const QByteArray bytes = pdf.toPdf();
    int compressed = 0;
    // Looks for the keyword in the raw bytes; the data starts 7 bytes on, after "stream" and its
    // line feed.
    for (qsizetype at = bytes.indexOf("stream\n"); at >= 0;
         at = bytes.indexOf("stream\n", at + 1)) {
        const QByteArray head = bytes.mid(at + 7, 2);
        // "endstream" also ends in the keyword and has to be passed over. Streams that do not
        // start with a zlib header are left out too, so only compressed ones are judged.
        if (bytes.mid(at - 3, 3) == "end" || zlibLevelOf(head) < 0)
            continue;
        ++compressed;
        EXPECT_EQ(zlibLevelOf(head), 1) << "stream at " << at;
    }
    // Two pages of content and the font's streams at least.
    EXPECT_GE(compressed, 3);
    // The text must still come out whole: a fast level may change the size of the streams but not
    // what they hold.
    EXPECT_EQ(pdfText(bytes).count(QStringLiteral("Row ")), 160);

    // Outside a document, zlib's default stays its default.
    const QByteArray plain(4096, 'a');
    z_stream stream{};
    ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
    QByteArray out(256, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.data()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    // 4096 equal bytes shrink to far less than the 256 bytes of room, so a single call with
    // Z_FINISH reaches the end of the stream.
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    deflateEnd(&stream);
    EXPECT_EQ(zlibLevelOf(out), 2);
}
#endif

} // namespace
} // namespace tarsin
