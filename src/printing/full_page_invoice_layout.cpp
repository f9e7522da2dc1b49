#include "printing/amount_in_words.h"
#include "printing/invoice_page_inputs.h"
#include "printing/pdf/pdf_document.h"
#include "printing/pdf/pdf_qr_code.h"
#include "printing/pdf/pdf_table.h"
#include "printing/pdf/pdf_text.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"

#include <QStringList>

#include <algorithm>
#include <memory>

namespace tarsin {

namespace {

const QColor kBlack(0x00, 0x00, 0x00);
const QColor kGrey616161(0x61, 0x61, 0x61);
const QColor kGrey757575(0x75, 0x75, 0x75);

PdfElementPtr text(const QString &value, double size = 12, bool bold = false,
                   const QColor &colour = kBlack, Qt::Alignment alignment = Qt::AlignLeft)
{
    return std::make_shared<PdfText>(value, PdfTextStyle{size, bold, false, colour}, alignment);
}

PdfElementPtr space(double height)
{
    return std::make_shared<PdfSpace>(height);
}

QString trimmed(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

PdfTableStyle tableStyle(const InvoiceStyle &style)
{
    PdfTableStyle table;
    table.cellPadding = 5;
    table.grid = PdfBorder{1, kBlack};
    table.headerFill = style.tableHeaderFill;
    table.headerBottomLine = style.tableHeaderBottomLine;
    table.headerText = PdfTextStyle{9, true, false, style.tableHeaderTextColor};
    table.bodyText = PdfTextStyle{9, false, false, kBlack};
    return table;
}

PdfElementPtr pageFooter(const InvoicePageInputs &inputs)
{
    QStringList notes;
    if (inputs.carriesGst)
        notes << (inputs.document.invoice.isInterstate
                      ? QStringLiteral("Inter-state supply (IGST).")
                      : QStringLiteral("Intra-state supply (CGST + SGST)."));
    const QString &type = inputs.document.invoice.invoiceType;
    if (inputs.options.titleOverride)
        notes << QStringLiteral("Computer-generated ") + inputs.options.titleOverride->toLower() +
                     QLatin1Char('.');
    else if (type == QLatin1StringView("sales_return"))
        notes << QStringLiteral("Computer-generated credit note.");
    else if (type == QLatin1StringView("purchase_return"))
        notes << QStringLiteral("Computer-generated debit note.");
    else
        notes << QStringLiteral("Computer-generated invoice.");
    return std::make_shared<PdfColumn>(
        PdfElements{std::make_shared<PdfRule>(1, 16, kBlack),
                    text(notes.join(QLatin1Char(' ')), 8, false, kGrey757575)});
}

PdfElementPtr partyBlock(const InvoicePageInputs &inputs)
{
    const CompanyProfileData &company = inputs.document.company;
    const std::optional<Party> &party = inputs.document.party;
    auto row = std::make_shared<PdfRow>(16, PdfRow::Cross::Top);

    auto billTo = std::make_shared<PdfColumn>();
    billTo->add(text(QStringLiteral("Bill To"), 9, true, kGrey616161));
    billTo->add(space(2));
    billTo->add(text(party ? party->name : QStringLiteral("Walk-in customer"), 12, true));
    if (party) {
        const QString gstin = party->gstin.value_or(QString());
        if (!gstin.isEmpty())
            billTo->add(text(QStringLiteral("GSTIN: ") + gstin));
        const QString address = party->billingAddress.value_or(QString());
        if (!address.isEmpty())
            billTo->add(text(address));
        const QString phone = party->phone.value_or(QString());
        if (!phone.isEmpty())
            billTo->add(text(QStringLiteral("Phone: ") + phone));
    }
    row->add(billTo, 1);

    const QString shipping = party ? trimmed(party->shippingAddress) : QString();
    if (company.printShowShippingAddress && !shipping.isEmpty()) {
        auto shipTo = std::make_shared<PdfColumn>();
        shipTo->add(text(QStringLiteral("Ship To"), 9, true, kGrey616161));
        shipTo->add(space(2));
        shipTo->add(text(party->name, 12, true));
        shipTo->add(text(shipping));
        row->add(shipTo, 1);
    }
    if (const auto &state = inputs.document.invoice.placeOfSupplyStateCode) {
        auto place = std::make_shared<PdfColumn>();
        place->add(text(QStringLiteral("Place of supply"), 9, false, kGrey757575, Qt::AlignRight));
        place->add(text(*state, 11, false, kBlack, Qt::AlignRight));
        row->add(place);
    }
    return row;
}

std::shared_ptr<PdfTable> itemsTable(const InvoicePageInputs &inputs)
{
    const InvoiceDocument &document = inputs.document;
    const bool amounts = !inputs.options.hideAmounts;
    const bool gst = amounts && inputs.carriesGst;
    const bool cess =
        gst && std::any_of(document.lines.begin(), document.lines.end(),
                           [](const InvoiceLine &line) { return line.cessPaise != 0; });
    using C = PdfTableColumn;
    using A = PdfCellAlign;
    std::vector<C> columns{C::natural(A::Center), C::flex(3), C::natural(), C::natural(A::Right)};
    QStringList heading{QStringLiteral("#"), QStringLiteral("Description"), QStringLiteral("HSN"),
                        QStringLiteral("Qty")};
    const auto addColumn = [&](bool shown, C column, const char *title) {
        if (!shown)
            return;
        columns.push_back(column);
        heading << QString::fromUtf8(title);
    };
    addColumn(amounts, C::natural(A::Right), "Rate");
    addColumn(amounts, C::natural(A::Right), "Disc");
    addColumn(gst, C::natural(A::Right), "Taxable");
    addColumn(gst, C::natural(A::Center), "GST%");
    addColumn(gst, C::natural(A::Right), "Tax");
    addColumn(cess, C::natural(A::Right), "Cess");
    addColumn(amounts, C::natural(A::Right), "Amount");

    auto table = std::make_shared<PdfTable>(columns, tableStyle(inputs.style));
    table->setHeader(heading);
    const int sign = inputs.sign;
    int position = 0;
    for (const InvoiceLine &line : document.lines) {
        QStringList cells{QString::number(++position), line.description,
                          line.hsnCode.value_or(QString()), formatQuantity(line.quantityMilli)};
        if (amounts) {
            cells << printedMoney(line.ratePaise)
                  << (line.discountPaise == 0 ? QStringLiteral("\u2014")
                                              : printedMoney(sign * line.discountPaise));
        }
        if (gst) {
            cells << printedMoney(sign * line.taxablePaise) << gstRateText(line.taxRateBps)
                  << printedMoney(sign * (line.cgstPaise + line.sgstPaise + line.igstPaise));
        }
        if (cess)
            cells << printedMoney(sign * line.cessPaise);
        if (amounts)
            cells << printedMoney(sign * line.lineTotalPaise);
        table->addRow(cells);
        if (!line.itemId)
            continue;
        const auto fields = document.itemFieldValues.find(*line.itemId);
        if (fields == document.itemFieldValues.end())
            continue;
        for (const ItemFieldLabelValue &field : fields->second)
            table->addRow({QString(), QStringLiteral("  ") + field.label + QStringLiteral(": ") +
                                          field.value});
    }
    return table;
}

std::shared_ptr<PdfTable> chargesTable(const InvoicePageInputs &inputs)
{
    const bool gst = inputs.carriesGst;
    using C = PdfTableColumn;
    using A = PdfCellAlign;
    std::vector<C> columns{C::flex(3), C::natural()};
    QStringList heading{QStringLiteral("Additional charge"), QStringLiteral("SAC")};
    if (gst) {
        columns.insert(columns.end(),
                       {C::natural(A::Right), C::natural(A::Center), C::natural(A::Right)});
        heading << QStringLiteral("Taxable") << QStringLiteral("GST%") << QStringLiteral("Tax");
    }
    columns.push_back(C::natural(A::Right));
    heading << QStringLiteral("Amount");
    auto table = std::make_shared<PdfTable>(columns, tableStyle(inputs.style));
    table->setHeader(heading);
    const int sign = inputs.sign;
    for (const InvoiceCharge &charge : inputs.document.charges) {
        const std::int64_t tax = charge.cgstPaise + charge.sgstPaise + charge.igstPaise;
        QStringList cells{charge.label, charge.sacCode.value_or(QString())};
        if (gst)
            cells << printedMoney(sign * charge.taxablePaise) << gstRateText(charge.taxRateBps)
                  << printedMoney(sign * tax);
        cells << printedMoney(sign * (charge.taxablePaise + tax));
        table->addRow(cells);
    }
    return table;
}

PdfElementPtr transportBox(const InvoicePageInputs &inputs)
{
    const QString vehicle = inputs.options.vehicleNumber.value_or(QString());
    const QString note = inputs.options.transportNote.value_or(QString());
    if (vehicle.isEmpty() && note.isEmpty())
        return nullptr;
    auto lines = std::make_shared<PdfColumn>();
    if (!vehicle.isEmpty())
        lines->add(text(QStringLiteral("Vehicle No: ") + vehicle, 9));
    if (!note.isEmpty())
        lines->add(text(note, 9));
    return std::make_shared<PdfBox>(lines, QMarginsF(8, 8, 8, 8), std::nullopt,
                                    lightGreyPdfBorder());
}

PdfElementPtr totalsRow(const QString &label, std::int64_t paise, bool bold = false)
{
    auto row = std::make_shared<PdfRow>(8, PdfRow::Cross::Top);
    row->add(text(label, 11, bold), 1);
    row->add(text(printedMoney(paise), 11, bold, kBlack, Qt::AlignRight));
    return std::make_shared<PdfBox>(row, QMarginsF(0, 2, 0, 2));
}

PdfElementPtr totalsBlock(const InvoicePageInputs &inputs)
{
    const Invoice &invoice = inputs.document.invoice;
    const int sign = inputs.sign;
    auto block = std::make_shared<PdfColumn>();
    block->add(totalsRow(QStringLiteral("Subtotal"), sign * invoice.subtotalPaise));
    if (inputs.carriesGst) {
        if (invoice.isInterstate) {
            block->add(totalsRow(QStringLiteral("IGST"), sign * invoice.igstPaise));
        } else {
            block->add(totalsRow(QStringLiteral("CGST"), sign * invoice.cgstPaise));
            block->add(totalsRow(QStringLiteral("SGST"), sign * invoice.sgstPaise));
        }
        if (invoice.cessPaise != 0)
            block->add(totalsRow(QStringLiteral("Cess"), sign * invoice.cessPaise));
    }
    if (invoice.roundOffPaise != 0)
        block->add(totalsRow(QStringLiteral("Round off"), sign * invoice.roundOffPaise));
    block->add(std::make_shared<PdfRule>(1, 16, kBlack));
    block->add(totalsRow(QStringLiteral("Total"), sign * invoice.totalPaise, true));
    if (inputs.document.company.printShowReceivedBalance && invoice.paidPaise > 0) {
        block->add(totalsRow(QStringLiteral("Received"), sign * invoice.paidPaise));
        block->add(totalsRow(QStringLiteral("Balance due"),
                             sign * (invoice.totalPaise - invoice.paidPaise)));
    }
    return std::make_shared<PdfAlign>(block, Qt::AlignRight, 240.0);
}

PdfElementPtr upiQrBlock(const InvoicePageInputs &inputs)
{
    auto block = std::make_shared<PdfColumn>();
    block->add(text(QStringLiteral("Pay by UPI"), 9, true));
    block->add(space(4));
    block->add(std::make_shared<PdfQrCode>(*inputs.upiLink, 84));
    block->add(space(3));
    block->add(text(QStringLiteral("Scan to pay"), 8));
    block->add(text(inputs.document.company.upiVpa.value_or(QString()), 7, false, kGrey616161));
    return block;
}

PdfElementPtr signatureBlock(const InvoicePageInputs &inputs)
{
    const auto line = [](const QString &value, double size, bool bold) {
        return text(value, size, bold, kBlack, Qt::AlignRight);
    };
    auto block = std::make_shared<PdfColumn>();
    if (inputs.options.challanSignatures) {
        block->add(line(QStringLiteral("Delivered By"), 10, true));
        block->add(space(28));
        block->add(line(QStringLiteral("(Signature)"), 9, false));
        block->add(space(16));
        block->add(line(QStringLiteral("Received By"), 10, true));
        block->add(space(28));
        block->add(line(QStringLiteral("(Signature)"), 9, false));
    } else {
        block->add(line(QStringLiteral("For ") + inputs.document.company.name, 12, true));
        block->add(space(32));
        block->add(line(QStringLiteral("Authorised Signatory"), 10, false));
    }
    return block;
}

PdfElements pageBody(const InvoicePageInputs &inputs)
{
    const CompanyProfileData &company = inputs.document.company;
    const InvoicePdfOptions &options = inputs.options;
    PdfElements body;
    if (inputs.copyLabel)
        body.push_back(text(*inputs.copyLabel, 8, true, kGrey616161, Qt::AlignRight));
    body.push_back(invoicePageHeader(inputs.style, inputs));
    for (PdfElementPtr &rule : invoiceHeaderRules(inputs.style))
        body.push_back(std::move(rule));
    body.push_back(partyBlock(inputs));

    const bool advance = options.advancePaise && *options.advancePaise != 0;
    if (options.dueDate || advance) {
        body.push_back(space(8));
        if (options.dueDate)
            body.push_back(
                text(QStringLiteral("Delivery by: ") + formatIstDate(*options.dueDate), 10));
        if (advance)
            body.push_back(text(
                QStringLiteral("Advance received: ") + printedMoney(*options.advancePaise), 10));
    }
    body.push_back(space(16));
    body.push_back(itemsTable(inputs));
    if (!inputs.document.charges.empty() && !options.hideAmounts) {
        body.push_back(space(12));
        body.push_back(chargesTable(inputs));
    }
    if (PdfElementPtr transport = transportBox(inputs)) {
        body.push_back(space(8));
        body.push_back(std::move(transport));
    }
    if (!options.hideAmounts) {
        body.push_back(space(12));
        body.push_back(totalsBlock(inputs));
        if (company.printShowAmountInWords) {
            body.push_back(space(10));
            body.push_back(std::make_shared<PdfText>(
                QStringLiteral("Amount in words: ") +
                    amountInWordsIndian(inputs.sign * inputs.document.invoice.totalPaise),
                PdfTextStyle{10, false, true, kBlack}));
        }
    }
    const QString terms = trimmed(company.printTermsAndConditions);
    if (!terms.isEmpty()) {
        body.push_back(space(16));
        body.push_back(text(QStringLiteral("Terms & Conditions"), 9, true, kGrey616161));
        body.push_back(space(2));
        body.push_back(text(terms, 9));
    }
    const QString footerNote = trimmed(company.printFooterNote);
    if (!footerNote.isEmpty()) {
        body.push_back(space(10));
        body.push_back(text(footerNote, 9));
    }
    const bool qr = inputs.upiLink.has_value();
    if (qr || company.printShowSignatoryBlock) {
        body.push_back(space(28));
        auto row = std::make_shared<PdfRow>(16, PdfRow::Cross::Bottom, true);
        row->add(qr ? upiQrBlock(inputs) : space(0));
        row->add(company.printShowSignatoryBlock ? signatureBlock(inputs) : space(0));
        body.push_back(row);
    }
    return body;
}

} // namespace

QString printedMoney(std::int64_t paise)
{
    return formatPrintedMoney(paise);
}

void buildFullPageInvoicePdf(PdfDocument &pdf, const InvoicePageInputs &inputs)
{
    const InvoicePrintFormatSpec &spec = invoicePrintFormatSpec(inputs.format);
    const double padding = inputs.style.pagePadding;
    pdf.addPageSet({QSizeF(spec.width, spec.height), QMarginsF(padding, padding, padding, padding)},
                   pageBody(inputs), pageFooter(inputs));
}

} // namespace tarsin
