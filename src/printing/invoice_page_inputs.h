#pragma once

#include "printing/invoice_document.h"
#include "printing/invoice_pdf.h"
#include "printing/invoice_style.h"

#include <QString>

#include <optional>

namespace tarsin {

class PdfDocument;

// What the page layouts receive once the builder has settled everything that does not
// depend on the page size.
struct InvoicePageInputs
{
    const InvoiceDocument &document;
    const InvoicePdfOptions &options;
    InvoicePrintFormat format;
    QString title;
    int sign; // +1, or -1 for credit and debit notes: every signed amount prints positive
    bool carriesGst;
    std::optional<QString> upiLink;
    QString numberText;
    std::optional<QString> copyLabel; // full page only
    InvoiceStyle style;               // full page only
    bool isBillOfSupply = false;      // a registered shop's sale with no tax on any line
};

// One flowing A4 or A5 page set with the footer on every page.
void buildFullPageInvoicePdf(PdfDocument &pdf, const InvoicePageInputs &inputs);
// One receipt page as wide as the roll and as tall as the receipt.
void buildThermalInvoicePdf(PdfDocument &pdf, const InvoicePageInputs &inputs);

// The amount as printed: grouped, no currency sign, no trailing zeros.
QString printedMoney(std::int64_t paise);

// A purchase bill or a debit note: the record of goods that came from a supplier, which
// prints the supplier as its party and none of the shop's sales terms.
bool isPurchaseSide(const InvoicePageInputs &inputs);

// How the page names its party: "Bill To", "Bill from" for a purchase, "Supplier" for a debit
// note; and the party's name or, without one, "Walk-in customer" ("Supplier not named").
QString partyHeading(const InvoicePageInputs &inputs);
QString partyName(const InvoicePageInputs &inputs);

// "29 – Karnataka" for a known state code, else the code as stored.
QString printedStateText(const QString &code);

} // namespace tarsin
