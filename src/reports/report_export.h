#pragma once

#include "reports/report_model.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarsin {

struct InvoiceFonts;

// The shop block at the top of a report PDF.
struct ReportPdfHeader
{
    QString shopName = QStringLiteral("Tarsin");
    QString gstin;
    QString address;
    std::optional<std::int64_t> printedAtMillis = std::nullopt; // the clock's now when not given
};

// "tarsin-" + id + "-" + first day + "_to_" + last day + extension, Indian calendar dates.
QString exportFileName(const QString &reportId, const DateRange &range, const QString &extension);

// The table's header, rows and totals as CSV text; the title and note are not written.
QString reportTableToCsv(const ReportTable &table);

// A one-sheet XLSX workbook (a ZIP archive of exactly the parts a spreadsheet needs).
QByteArray reportTableToXlsx(const ReportTable &table);
// The sheet's name from the title: [ ] : * ? / \ as blanks, trimmed, at most 31 characters.
QString xlsxSheetName(const QString &title);
// Bijective base-26 column letters: 0 is A, 25 Z, 26 AA, 702 AAA.
QString xlsxColumnLetters(int column);

// An A4 landscape PDF of the table under the shop block; headings repeat on every page, and
// every page's foot carries the printing time and "Page n of N".
// The fonts must have been loaded on the UI thread; the build itself may run anywhere.
QByteArray buildReportPdf(const ReportTable &table, const ReportPdfHeader &header,
                          const InvoiceFonts &fonts);

} // namespace tarsin
