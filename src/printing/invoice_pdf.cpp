/*
 * Turns an invoice and its company profile into the bytes of a PDF. Both builders first settle
 * what the bill as a whole shows: title, sign, tax display and payment link. They then pack that
 * with the style, number and options into page inputs, and addPages picks the receipt or full-page
 * layout from the format. One PdfDocument collects the output and is serialised only after the
 * last copy is added. The small text helpers derive headings and names from the same inputs.
 */
#include "printing/invoice_pdf.h"

#include "printing/invoice_fonts.h"
#include "printing/invoice_page_inputs.h"
#include "printing/pdf/pdf_document.h"
#include "printing/upi_payment_link.h"
#include "shared/gst_states.h"

#include <algorithm>

namespace tarsin {

namespace {

PdfTheme themeOf(const InvoiceFonts *fonts)
{
    return fonts ? pdfThemeFromFonts(*fonts) : PdfTheme();
}

void addPages(PdfDocument &pdf, const InvoicePageInputs &inputs)
{
    if (isThermalFormat(inputs.format))
        buildThermalInvoicePdf(pdf, inputs);
    else
        buildFullPageInvoicePdf(pdf, inputs);
}

QString copyLabel(int copy)
{
    // Copies count from 1, as the loop in buildInvoicePdfCopies does; from 4 on there is no fixed
    // wording and the number itself tells the copies apart.
    switch (copy) {
    case 1:
        return QStringLiteral("ORIGINAL FOR RECIPIENT");
    case 2:
        return QStringLiteral("DUPLICATE FOR TRANSPORTER");
    case 3:
        return QStringLiteral("TRIPLICATE FOR SUPPLIER");
    default:
        return QStringLiteral("COPY ") + QString::number(copy);
    }
}

} // namespace

bool invoiceLinesCarryTax(const Invoice &invoice, const std::vector<InvoiceLine> &lines)
{
    // An empty list gives false, so then the totals alone decide. Amounts are compared with != 0
    // because a negative tax is still tax, and a line with a rate counts even when its tax came to
    // 0 paise.
    const bool linesTaxed = std::any_of(lines.begin(), lines.end(), [](const InvoiceLine &line) {
        return line.taxRateBps > 0 || line.cgstPaise != 0 || line.sgstPaise != 0 ||
               line.igstPaise != 0;
    });
    return linesTaxed || invoice.cgstPaise != 0 || invoice.sgstPaise != 0 || invoice.igstPaise != 0;
}

bool invoiceCarriesGst(const Invoice &invoice, const std::vector<InvoiceLine> &lines,
                       bool gstEnabled)
{
    return invoiceLinesCarryTax(invoice, lines) || gstEnabled;
}

std::pair<int, QString> invoiceTitleAndSign(const QString &invoiceType, bool gstEnabled)
{
    if (invoiceType == QLatin1StringView("sales_return"))
        return {-1, QStringLiteral("CREDIT NOTE")};
    if (invoiceType == QLatin1StringView("purchase_return"))
        return {-1, QStringLiteral("DEBIT NOTE")};
    if (invoiceType == QLatin1StringView("purchase"))
        return {1, QStringLiteral("PURCHASE BILL")};
    // Reached by "sales" and by any type not matched above; gstEnabled matters only here.
    return {1, gstEnabled ? QStringLiteral("TAX INVOICE") : QStringLiteral("Invoice")};
}

bool isPurchaseSide(const InvoicePageInputs &inputs)
{
    // An overridden title turns the purchase side off, so a purchase printed under another title
    // gets the customer wording of partyHeading and partyName.
    const QString &type = inputs.document.invoice.invoiceType;
    return !inputs.options.titleOverride &&
           (type == QLatin1StringView("purchase") || type == QLatin1StringView("purchase_return"));
}

QString partyHeading(const InvoicePageInputs &inputs)
{
    if (!isPurchaseSide(inputs))
        return QStringLiteral("Bill To");
    // With no override in play the sign comes from the invoice type, so -1 here means a purchase
    // return.
    return inputs.sign == -1 ? QStringLiteral("Supplier") : QStringLiteral("Bill from");
}

QString partyName(const InvoicePageInputs &inputs)
{
    if (inputs.document.party)
        return inputs.document.party->name;
    return isPurchaseSide(inputs) ? QStringLiteral("Supplier not named")
                                  : QStringLiteral("Walk-in customer");
}

QString printedStateText(const QString &code)
{
    // A code gstStateName does not know prints bare instead of being dropped.
    const std::optional<QString> name = gstStateName(code);
    return name ? code + QStringLiteral(" \u2013 ") + *name : code;
}

QString gstRateText(std::int64_t bps)
{
    // Whole percents use integer division so that 500 prints as 5% and not 5.0%.
    if (bps % 100 == 0)
        return QString::number(bps / 100) + QLatin1Char('%');
    return QString::number(double(bps) / 100.0, 'f', 1) + QLatin1Char('%');
}

namespace {

// What every copy of one bill shares.
struct SettledBill
{
    QString title;
    int sign = 1;
    bool carriesGst = false;
    bool isBillOfSupply = false;
    std::optional<QString> upiLink;
};

SettledBill settleBill(const InvoiceDocument &document, const InvoicePdfOptions &options)
{
    const CompanyProfileData &company = document.company;
    const Invoice &invoice = document.invoice;
    SettledBill bill;
    // A saved bill prints as it was issued: its own tax decides, and a shop that has switched
    // GST off since keeps its GSTIN on file, so an untaxed bill of it stays a bill of supply.
    const bool registered = company.gstEnabled || !company.gstin.trimmed().isEmpty();
    bill.carriesGst = invoiceCarriesGst(invoice, document.lines, registered);
    // auto copies the pair, so both parts can still be changed below. For a sale with no tax by an
    // unregistered shop carriesGst is false and the title is "Invoice", which also keeps the
    // bill-of-supply step from applying.
    auto [sign, title] = invoiceTitleAndSign(invoice.invoiceType, bill.carriesGst);
    // A registered shop's sale with no tax on any line is a bill of supply, not a tax
    // invoice, and shows no tax columns.
    if (title == QLatin1StringView("TAX INVOICE") &&
        !invoiceLinesCarryTax(invoice, document.lines)) {
        title = QStringLiteral("BILL OF SUPPLY");
        bill.isBillOfSupply = true;
        bill.carriesGst = false;
    }
    // This runs after the bill-of-supply step, so isBillOfSupply and the cleared carriesGst
    // survive under the new title. Resetting the sign undoes the -1 of a return.
    if (options.titleOverride) {
        title = *options.titleOverride;
        sign = 1;
    }
    bill.title = title;
    bill.sign = sign;
    if (!options.hideAmounts)
        bill.upiLink = invoiceUpiLink(company, invoice);
    return bill;
}

} // namespace

QByteArray buildInvoicePdf(const InvoiceDocument &document, const InvoiceFonts *fonts,
                           InvoicePrintFormat format, const InvoicePdfOptions &options)
{
    const CompanyProfileData &company = document.company;
    const InvoiceTheme theme = invoiceThemeFromStoredText(company.invoiceTheme);
    const InvoiceStyle style =
        buildInvoiceStyle(theme, resolveInvoiceAccent(theme, company.invoiceAccentColor));
    const SettledBill bill = settleBill(document, options);
    PdfDocument pdf(themeOf(fonts));
    // The values go in by position, so their order has to follow the fields of InvoicePageInputs.
    // The empty optional is the copy label: a single PDF has none.
    const InvoicePageInputs inputs{document,
                                   options,
                                   format,
                                   bill.title,
                                   bill.sign,
                                   bill.carriesGst,
                                   bill.upiLink,
                                   options.docNumber.value_or(document.invoice.invoiceNumber),
                                   std::nullopt,
                                   style,
                                   bill.isBillOfSupply};
    addPages(pdf, inputs);
    return pdf.toPdf(bill.title + QLatin1Char(' ') + inputs.numberText);
}

QByteArray buildInvoicePdfCopies(const InvoiceDocument &document, const InvoiceFonts *fonts,
                                 InvoicePrintFormat format, InvoiceTheme theme,
                                 const std::optional<QString> &accentText, int copies)
{
    // Zero or a negative count still gives one copy; no upper limit applies here.
    const int count = std::max(1, copies);
    const InvoiceStyle style = buildInvoiceStyle(theme, resolveInvoiceAccent(theme, accentText));
    const InvoicePdfOptions options;
    // Settled once outside the loop, so title, tax display and payment link cannot differ between
    // copies.
    const SettledBill bill = settleBill(document, options);
    PdfDocument pdf(themeOf(fonts));
    for (int copy = 1; copy <= count; ++copy) {
        std::optional<QString> label;
        if (count > 1 && !isThermalFormat(format))
            label = copyLabel(copy);
        const InvoicePageInputs inputs{document,
                                       options,
                                       format,
                                       bill.title,
                                       bill.sign,
                                       bill.carriesGst,
                                       bill.upiLink,
                                       document.invoice.invoiceNumber,
                                       label,
                                       style,
                                       bill.isBillOfSupply};
        addPages(pdf, inputs);
    }
    return pdf.toPdf(bill.title + QLatin1Char(' ') + document.invoice.invoiceNumber);
}

} // namespace tarsin
