#pragma once

#include "printing/invoice_document.h"
#include "printing/invoice_print_options.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace tarsin {

struct InvoiceFonts;

// What a caller may add to or change on the printed page. Built field by field (GCC 12 drops
// default member initialisers of structs braced inside coroutines).
struct InvoicePdfOptions
{
    // Printed instead of the invoice title; the amounts then print as stored.
    std::optional<QString> titleOverride;
    // No price or amount anywhere: no charges, totals, amount in words or UPI QR.
    bool hideAmounts = false;
    // "Delivered By" and "Received By" instead of the authorised signatory.
    bool challanSignatures = false;
    std::optional<QString> docNumber; // instead of invoice_number
    std::optional<std::int64_t> validUntilDate;
    std::optional<QString> vehicleNumber;
    std::optional<QString> transportNote;
    std::optional<std::int64_t> dueDate; // printed as the delivery date
    std::optional<std::int64_t> advancePaise;
};

// Whether the page shows tax: any line with a rate or a tax amount, any tax on the totals,
// else the company's GST registration. Cess alone does not count.
bool invoiceCarriesGst(const Invoice &invoice, const std::vector<InvoiceLine> &lines,
                       bool gstEnabled);

// Whether any line or the totals carry CGST, SGST or IGST.
bool invoiceLinesCarryTax(const Invoice &invoice, const std::vector<InvoiceLine> &lines);

// The sign of printed amounts and the title: -1 and "CREDIT NOTE" for "sales_return", -1 and
// "DEBIT NOTE" for "purchase_return", +1 and "PURCHASE BILL" for "purchase", else +1 and
// "TAX INVOICE" (or "Invoice" without GST). A tax invoice with no tax on any line prints as
// "BILL OF SUPPLY" (decided by the builder, which sees the lines).
std::pair<int, QString> invoiceTitleAndSign(const QString &invoiceType, bool gstEnabled = true);

// The PDF of one copy, in the company's theme and accent: full pages for A4 and A5, one
// receipt page for the thermal rolls. Without fonts the standard Helvetica faces print.
QByteArray buildInvoicePdf(const InvoiceDocument &document, const InvoiceFonts *fonts,
                           InvoicePrintFormat format,
                           const InvoicePdfOptions &options = InvoicePdfOptions());

// The invoice view's PDF: `copies` copies (at least one) in the given theme and accent. The
// accent is the one in effect, so none is the theme's own accent: the caller puts in the
// company's accent when the user has not picked one, and "Theme default" stays the default.
// Full-page copies are labelled "ORIGINAL FOR RECIPIENT", "DUPLICATE FOR TRANSPORTER", "TRIPLICATE
// FOR SUPPLIER", then "COPY 4" and on when there is more than one; receipts repeat unlabelled.
QByteArray buildInvoicePdfCopies(const InvoiceDocument &document, const InvoiceFonts *fonts,
                                 InvoicePrintFormat format, InvoiceTheme theme,
                                 const std::optional<QString> &accentText, int copies);

// "18%" for 1800 basis points, "2.5%" for 250.
QString gstRateText(std::int64_t bps);

} // namespace tarsin
