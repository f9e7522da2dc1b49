/*
 * Lays a ReportTable out as a PDF: the shop block, the title and note, the body table, then the
 * totals as a second table under a rule. Cells are formatted as on screen and stripped of
 * characters that cannot be drawn before they enter a table. Column widths are settled last, once
 * both tables hold their text, because they are measured from it. The body list and the local
 * pointers share the same table objects, so widths set after the tables are queued still reach the
 * document.
 */
#include "printing/invoice_fonts.h"
#include "printing/pdf/pdf_document.h"
#include "printing/pdf/pdf_layout.h"
#include "printing/pdf/pdf_table.h"
#include "printing/pdf/pdf_text.h"
#include "reports/report_export.h"
#include "shared/clock.h"
#include "shared/ist_date.h"

#include <algorithm>

namespace tarsin {

namespace {

constexpr double kMarginReportPdf = 28;

// A cell's text as it can draw: a control character has no glyph and prints as a box, and a
// leading tab as an indent, so both go (inner tabs become spaces, line breaks stay).
QString drawableText(QString text)
{
    const auto isControl = [](char16_t c) {
        return (c < 0x20 && c != u'\n') || (c >= 0x7F && c <= 0x9F);
    };
    // Text without control characters comes back unchanged, its leading spaces included.
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString cleaned;
    cleaned.reserve(text.size());
    bool leading = true;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (u == u'\t') {
            if (!leading)
                cleaned.append(QLatin1Char(' '));
            continue;
        }
        if (isControl(u))
            continue;
        // Spaces and line breaks do not end the leading part, so a tab that follows them is still
        // dropped: " \tA" becomes " A", while "A\tB" becomes "A B".
        leading = leading && (u == u' ' || u == u'\n');
        cleaned.append(c);
    }
    // Still leading here means that nothing but spaces and line breaks was kept, so trimming
    // leaves an empty cell.
    if (leading)
        return cleaned.trimmed();
    return cleaned;
}

QStringList pdfCells(const ReportTable &table, const ReportRow &row, bool isTotals)
{
    QStringList cells;
    cells.reserve(qsizetype(table.columns.size()));
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ReportCell empty;
        // A row shorter than the column list is padded with absent cells, and an absent first cell
        // of the totals row is labelled "Total".
        const ReportCell &value = i < row.cells.size() ? row.cells[i] : empty;
        if (i == 0 && isTotals && std::holds_alternative<std::monostate>(value))
            cells << QStringLiteral("Total");
        else
            cells << drawableText(formatReportCell(table.columns[i].type, value));
    }
    return cells;
}

// Proportional widths that need no measuring, with text and dates taking 5 shares to a number's 4.
// The tables are built with these, and fitColumns() returns to them when the measured widths do
// not fit.
std::vector<PdfTableColumn> pdfColumns(const ReportTable &table)
{
    std::vector<PdfTableColumn> columns;
    for (const ReportColumn &column : table.columns) {
        columns.push_back(column.isNumeric() ? PdfTableColumn::flex(4, PdfCellAlign::Right)
                                             : PdfTableColumn::flex(5, PdfCellAlign::Left));
    }
    return columns;
}

// Every column at least as wide as its widest unbreakable text, so that a bill number, a date
// or an amount never breaks over two lines; the width left goes to the text columns, first up
// to their texts' widths on one line, then in equal shares, and their words wrap at spaces.
// The totals row counts with the body, so that the two tables line up. When even those least
// widths overflow the page, the plain shares are kept: a wrapped cell beats a clipped one.
void fitColumns(const ReportTable &table, PdfTable &rows, PdfTable *totals, const PdfTheme &theme,
                double width)
{
    // Only text columns may wrap; dates and numbers are measured as whole, so their least width is
    // that of the full value.
    std::vector<PdfTableColumn> measured;
    for (const ReportColumn &column : table.columns) {
        measured.push_back(column.type == ReportColumnType::text
                               ? PdfTableColumn::natural(PdfCellAlign::Left)
                               : PdfTableColumn::whole(column.isNumeric() ? PdfCellAlign::Right
                                                                          : PdfCellAlign::Left));
    }
    rows.setColumns(measured);
    std::vector<PdfColumnExtent> extents = rows.columnExtents(theme);
    if (totals) {
        totals->setColumns(measured);
        const std::vector<PdfColumnExtent> more = totals->columnExtents(theme);
        // Taking the larger extent of the two tables gives both the same widths, so a total wider
        // than any body cell still has room.
        for (std::size_t i = 0; i < extents.size(); ++i) {
            extents[i].least = std::max(extents[i].least, more[i].least);
            extents[i].natural = std::max(extents[i].natural, more[i].natural);
        }
    }
    double free = width;
    double wanted = 0;
    int textColumns = 0;
    std::vector<double> widths(extents.size());
    for (std::size_t i = 0; i < extents.size(); ++i) {
        // A little room over the measure, so that rounding in the line breaker never wraps.
        widths[i] = extents[i].least + 0.5;
        // What remains after every column has its least width; it goes below zero when those
        // widths alone overflow the page.
        free -= widths[i];
        if (table.columns[i].type == ReportColumnType::text) {
            // The extra width that would put each text column on one line, summed over the text
            // columns.
            wanted += std::max(0.0, extents[i].natural - widths[i]);
            ++textColumns;
        }
    }
    if (free < 0) {
        rows.setColumns(pdfColumns(table));
        if (totals)
            totals->setColumns(pdfColumns(table));
        return;
    }
    // With 100 points free and text columns lacking 90 and 60, wanted is 150, so they get 60 and
    // 40 and nothing is left. With 200 free, both lacks are met in full and 50 remains to be
    // shared equally.
    const double given = std::min(free, wanted);
    const double left = free - given;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const bool isText = table.columns[i].type == ReportColumnType::text;
        // The test on wanted prevents a division by zero when every text already fits its least
        // width.
        if (isText && wanted > 0)
            widths[i] += std::max(0.0, extents[i].natural - widths[i]) * given / wanted;
        // Without a text column to take the remainder, all columns widen equally, so the table
        // still fills the page width.
        if (textColumns == 0)
            widths[i] += left / double(widths.size());
        else if (isText)
            widths[i] += left / textColumns;
    }
    // The alignment is carried over from the measured columns, since a fixed column needs it
    // stated again.
    std::vector<PdfTableColumn> fixed;
    for (std::size_t i = 0; i < widths.size(); ++i)
        fixed.push_back(PdfTableColumn::fixed(widths[i], measured[i].align));
    rows.setColumns(fixed);
    if (totals)
        totals->setColumns(fixed);
}

} // namespace

QByteArray buildReportPdf(const ReportTable &table, const ReportPdfHeader &header,
                          const InvoiceFonts &fonts)
{
    PdfDocument document(pdfThemeFromFonts(fonts));
    const PdfTextStyle bold9{9, true, false, QColor(0, 0, 0)};
    const PdfTextStyle regular9{9, false, false, QColor(0, 0, 0)};
    PdfElements body;
    body.push_back(std::make_shared<PdfText>(header.shopName, PdfTextStyle{16, true}));
    if (!header.gstin.isEmpty())
        body.push_back(
            std::make_shared<PdfText>(QStringLiteral("GSTIN: ") + header.gstin, regular9));
    if (!header.address.isEmpty())
        body.push_back(std::make_shared<PdfText>(header.address, regular9));
    body.push_back(std::make_shared<PdfSpace>(10));
    body.push_back(std::make_shared<PdfText>(table.title, PdfTextStyle{15, true}));
    body.push_back(std::make_shared<PdfSpace>(2));
    body.push_back(
        std::make_shared<PdfText>(table.note, PdfTextStyle{9, false, false, QColor(97, 97, 97)}));
    body.push_back(std::make_shared<PdfSpace>(10));

    PdfTableStyle style;
    style.cellPadding = 4;
    style.headerBottomLine = PdfBorder{0.8, QColor(0, 0, 0)};
    style.rowBottomLine = PdfBorder{0.3, QColor(0xBD, 0xBD, 0xBD)};
    style.headerText = bold9;
    style.bodyText = regular9;
    auto rows = std::make_shared<PdfTable>(pdfColumns(table), style);
    QStringList labels;
    for (const ReportColumn &column : table.columns)
        labels << column.label;
    rows->setHeader(labels);
    for (const ReportRow &row : table.rows)
        rows->addRow(pdfCells(table, row, false));
    body.push_back(rows);

    std::shared_ptr<PdfTable> totals;
    if (table.totals) {
        // A table of its own whose heading row is the totals row, bold under a black rule.
        body.push_back(std::make_shared<PdfRule>(0.8, 0.8));
        // The rules under header and rows are removed, as the separate rule above already sets the
        // totals off from the body.
        PdfTableStyle totalsStyle = style;
        totalsStyle.headerBottomLine.reset();
        totalsStyle.rowBottomLine.reset();
        totalsStyle.headerText = bold9;
        totals = std::make_shared<PdfTable>(pdfColumns(table), totalsStyle);
        totals->setHeader(pdfCells(table, *table.totals, true));
        body.push_back(totals);
    }
    const PdfPageGeometry geometry{
        QSizeF(841.89, 595.28),
        QMarginsF(kMarginReportPdf, kMarginReportPdf, kMarginReportPdf, kMarginReportPdf)};
    // This must follow the adding of rows and headings, whose text it measures. The width is the
    // page less both side margins: 841.89 - 56 = 785.89 points.
    fitColumns(table, *rows, totals.get(), document.theme(),
               geometry.size.width() - geometry.margins.left() - geometry.margins.right());
    // Read once, before the footer is made, so that each page shows the same printing time.
    const QString printed = QStringLiteral("Printed ") +
                            formatIstDateTime(header.printedAtMillis.value_or(nowUtcMillis())) +
                            QStringLiteral(" IST");
    const PdfTextStyle grey8{8, false, false, QColor(97, 97, 97)};
    const QString title = table.title;
    // Built per page from the page number and the count. The texts and style are captured by
    // value, so the footer does not depend on this function's locals.
    const auto footer = [printed, title, grey8](int page, int count) -> PdfElementPtr {
        auto row = std::make_shared<PdfRow>(12, PdfRow::Cross::Top);
        row->add(std::make_shared<PdfText>(title + QStringLiteral(" \u00B7 ") + printed, grey8), 1);
        row->add(std::make_shared<PdfText>(QStringLiteral("Page ") + QString::number(page) +
                                               QStringLiteral(" of ") + QString::number(count),
                                           grey8, Qt::AlignRight));
        return std::make_shared<PdfColumn>(
            PdfElements{std::make_shared<PdfSpace>(6),
                        std::make_shared<PdfRule>(0.5, 0.5, QColor(0xBD, 0xBD, 0xBD)),
                        std::make_shared<PdfSpace>(3), row});
    };
    document.addPageSet(geometry, std::move(body), footer);
    return document.toPdf(table.title);
}

} // namespace tarsin
