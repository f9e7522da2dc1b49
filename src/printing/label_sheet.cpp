/*
 * Builds one label as a tree of PDF elements and repeats it, three to a row, over the A4 pages of
 * a PDF. The label is made once and its one cell is shared by all positions, so a long run adds
 * only rows and wrappers. The barcode's kind is chosen from its text alone. Reading the typed
 * count and building the sheet are separate steps held to the same upper bound.
 */
#include "printing/label_sheet.h"

#include "items/barcode.h"
#include "printing/invoice_style.h"
#include "printing/pdf/pdf_document.h"
#include "printing/pdf/pdf_layout.h"
#include "printing/pdf/pdf_text.h"
#include "shared/money_format.h"

#include <algorithm>

namespace tarsin {

namespace {

constexpr double kPageWidth = 595.2756;
constexpr double kPageHeight = 841.8898;
constexpr double kMargin = 12;
constexpr double kGap = 8;
// What is left after two margins and two gaps, split in three: (595.2756 - 24 - 16) / 3, about
// 185.09 pt.
constexpr double kLabelWidth = (kPageWidth - 2 * kMargin - 2 * kGap) / 3;

} // namespace

bool isValidEan13(const QString &text)
{
    if (text.size() != 13)
        return false;
    // Compared with ASCII '0' to '9' because other scripts' digits would break the subtraction of
    // u'0' below.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return ean13CheckDigit(text.left(12)) == text[12].unicode() - u'0';
}

BarcodeSymbology barcodeForCode(const QString &text)
{
    // "4006381333931" passes (check digit 1) and prints as EAN-13; the same text ending in 2 falls
    // back to Code 128.
    return isValidEan13(text) ? BarcodeSymbology::ean13 : BarcodeSymbology::code128;
}

LabelCountEntry readLabelCount(const QString &text)
{
    bool ok = false;
    // Read as 64 bits so that 3000000000, too big for an int, still reaches the message below; the
    // cast to int comes after the bound.
    const qlonglong count = text.trimmed().toLongLong(&ok);
    if (!ok || count < 1)
        return {};
    if (count > kMaxLabelCount)
        return {std::nullopt, QStringLiteral("Print at most ") + QString::number(kMaxLabelCount) +
                                  QStringLiteral(" labels at a time.")};
    return {int(count), std::nullopt};
}

PdfElementPtr labelCell(const LabelData &label)
{
    auto column = std::make_shared<PdfColumn>();
    column->add(std::make_shared<PdfText>(label.name, PdfTextStyle{8, true}, Qt::AlignHCenter, 2));
    column->add(std::make_shared<PdfSpace>(2));
    column->add(std::make_shared<PdfText>(formatPrintedMoney(label.salePricePaise),
                                          PdfTextStyle{11, true}, Qt::AlignHCenter));
    column->add(std::make_shared<PdfSpace>(3));
    auto barcode = std::make_shared<PdfBarcode>(label.barcode, barcodeForCode(label.barcode), 28);
    // A text that cannot be encoded leaves out the bars, but the text line below them is still
    // printed.
    if (barcode->isEncoded())
        column->add(barcode);
    column->add(std::make_shared<PdfText>(label.barcode, PdfTextStyle{7}, Qt::AlignHCenter, 1));
    return std::make_shared<PdfBox>(column, QMarginsF(4, 4, 4, 4), std::nullopt,
                                    lightGreyPdfBorder());
}

QByteArray buildLabelSheetPdf(int count, const PdfTheme &theme, const LabelData &label)
{
    // Zero or a negative count still gives one label.
    const int n = std::clamp(count, 1, kMaxLabelCount);
    const PdfElementPtr cell = labelCell(label);
    PdfElements body;
    // Seven labels make rows starting at 0, 3 and 6, the last with a single cell.
    for (int first = 0; first < n; first += 3) {
        if (first > 0)
            body.push_back(std::make_shared<PdfSpace>(kGap));
        auto row = std::make_shared<PdfRow>(kGap);
        for (int i = first; i < std::min(n, first + 3); ++i)
            row->add(std::make_shared<PdfAlign>(cell, Qt::AlignLeft, kLabelWidth));
        body.push_back(row);
    }
    PdfDocument document(theme);
    document.addPageSet(
        {QSizeF(kPageWidth, kPageHeight), QMarginsF(kMargin, kMargin, kMargin, kMargin)},
        std::move(body));
    return document.toPdf(QStringLiteral("Labels"));
}

} // namespace tarsin
