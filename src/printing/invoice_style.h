#pragma once

#include "printing/invoice_print_options.h"
#include "printing/pdf/pdf_element.h"
#include "printing/pdf/pdf_layout.h"

#include <QColor>

#include <optional>

namespace tarsin {

struct InvoicePageInputs;

// The theme-dependent look of the full page (the receipt has none).
struct InvoiceStyle
{
    InvoiceTheme theme = InvoiceTheme::Classic;
    QColor accent;
    double pagePadding = 32; // all four page margins
    std::optional<QColor> tableHeaderFill;
    std::optional<PdfBorder> tableHeaderBottomLine;
    QColor tableHeaderTextColor;
};

// A solid 0.5 pt #BDBDBD line on every side: boxes of invoices and cells of label sheets.
PdfBorder lightGreyPdfBorder();

InvoiceStyle buildInvoiceStyle(InvoiceTheme theme, const QColor &accent);

// What goes under the page header: a black rule (classic) or an accent bar with space
// around it (modern, minimal).
PdfElements invoiceHeaderRules(const InvoiceStyle &style);

// Type and spacing of the full page: A5 prints smaller so its figures keep to one line.
double invoicePageScale(InvoicePrintFormat format);

// The shop lines on the left and the document lines on the right, in the style's theme.
PdfElementPtr invoicePageHeader(const InvoiceStyle &style, const InvoicePageInputs &inputs);

} // namespace tarsin
