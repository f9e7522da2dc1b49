#pragma once

#include "printing/pdf/pdf_barcode.h"
#include "printing/pdf/pdf_element.h"
#include "printing/pdf/pdf_theme.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace tarsin {

// What one label prints; every label of a sheet is the same.
struct LabelData
{
    QString name;
    std::int64_t salePricePaise = 0;
    QString barcode;
};

// A sheet run big enough for any shop; beyond it a single PDF would only fill memory.
inline constexpr int kMaxLabelCount = 1000;

// 13 ASCII digits whose last is the GS1 check digit of the first twelve.
bool isValidEan13(const QString &text);
BarcodeSymbology barcodeForCode(const QString &text);

// The count typed in the labels dialog: the count, nothing to print (blank, zero, negative or
// not a whole number, which ends the flow silently), or the field message above the bound.
struct LabelCountEntry
{
    std::optional<int> count;
    std::optional<QString> refusal;
};
LabelCountEntry readLabelCount(const QString &text);

PdfElementPtr labelCell(const LabelData &label);
// A4 portrait, 12 pt margins, three labels across, 8 pt apart, rows over further pages.
QByteArray buildLabelSheetPdf(int count, const PdfTheme &theme, const LabelData &label);

} // namespace tarsin
