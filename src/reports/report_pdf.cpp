#include "printing/invoice_fonts.h"
#include "printing/pdf/pdf_document.h"
#include "printing/pdf/pdf_layout.h"
#include "printing/pdf/pdf_table.h"
#include "printing/pdf/pdf_text.h"
#include "reports/report_export.h"
#include "shared/clock.h"
#include "shared/ist_date.h"

namespace tarsin {

namespace {

constexpr double kMargin = 28;

QStringList pdfCells(const ReportTable &table, const ReportRow &row, bool isTotals)
{
    QStringList cells;
    cells.reserve(qsizetype(table.columns.size()));
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ReportCell empty;
        const ReportCell &value = i < row.cells.size() ? row.cells[i] : empty;
        if (i == 0 && isTotals && std::holds_alternative<std::monostate>(value))
            cells << QStringLiteral("Total");
        else
            cells << formatReportCell(table.columns[i].type, value);
    }
    return cells;
}

std::vector<PdfTableColumn> pdfColumns(const ReportTable &table)
{
    std::vector<PdfTableColumn> columns;
    for (const ReportColumn &column : table.columns) {
        columns.push_back(column.isNumeric() ? PdfTableColumn::flex(4, PdfCellAlign::Right)
                                             : PdfTableColumn::flex(5, PdfCellAlign::Left));
    }
    return columns;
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

    if (table.totals) {
        // A table of its own whose heading row is the totals row, bold under a black rule.
        body.push_back(std::make_shared<PdfRule>(0.8, 0.8));
        PdfTableStyle totalsStyle = style;
        totalsStyle.headerBottomLine.reset();
        totalsStyle.rowBottomLine.reset();
        totalsStyle.headerText = bold9;
        auto totals = std::make_shared<PdfTable>(pdfColumns(table), totalsStyle);
        totals->setHeader(pdfCells(table, *table.totals, true));
        body.push_back(totals);
    }
    const QString printed = QStringLiteral("Printed ") +
                            formatIstDateTime(header.printedAtMillis.value_or(nowUtcMillis())) +
                            QStringLiteral(" IST");
    const PdfTextStyle grey8{8, false, false, QColor(97, 97, 97)};
    const QString title = table.title;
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
    document.addPageSet(
        PdfPageGeometry{QSizeF(841.89, 595.28), QMarginsF(kMargin, kMargin, kMargin, kMargin)},
        std::move(body), footer);
    return document.toPdf(table.title);
}

} // namespace tarsin
