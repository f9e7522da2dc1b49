#include "printing/amount_in_words.h"
#include "printing/invoice_page_inputs.h"
#include "printing/pdf/pdf_document.h"
#include "printing/pdf/pdf_qr_code.h"
#include "printing/pdf/pdf_text.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"

#include <memory>

namespace tarsin {

namespace {

const QColor kBlackThermalReceiptLayout(0x00, 0x00, 0x00);
const QColor kGrey616161ThermalReceiptLayout(0x61, 0x61, 0x61);
const QColor kRuleGrey(0x9E, 0x9E, 0x9E);

// Receipt texts wrap after this many lines at most.
constexpr int kMaxLines = 4;

class Receipt
{
public:
    void centred(const QString &value, double size, bool bold = false,
                 const QColor &colour = kBlackThermalReceiptLayout)
    {
        m_body->add(std::make_shared<PdfText>(value, PdfTextStyle{size, bold, false, colour},
                                              Qt::AlignHCenter));
    }
    void row(const QString &left, const QString &right = QString(), bool bold = false)
    {
        const PdfTextStyle style{7, bold, false, kBlackThermalReceiptLayout};
        auto row = std::make_shared<PdfRow>(6, PdfRow::Cross::Top);
        row->add(std::make_shared<PdfText>(left, style, Qt::AlignLeft, kMaxLines), 1);
        if (!right.isEmpty())
            row->add(std::make_shared<PdfText>(right, style, Qt::AlignRight));
        m_body->add(row);
    }
    void text(const QString &value)
    {
        m_body->add(std::make_shared<PdfText>(
            value, PdfTextStyle{7, false, false, kBlackThermalReceiptLayout}, Qt::AlignLeft,
            kMaxLines));
    }
    void rule()
    {
        space(2);
        m_body->add(std::make_shared<PdfRule>(0.5, 1, kRuleGrey));
        space(2);
    }
    void space(double height) { m_body->add(std::make_shared<PdfSpace>(height)); }
    void add(PdfElementPtr element) { m_body->add(std::move(element)); }
    std::shared_ptr<PdfColumn> body() const { return m_body; }

private:
    std::shared_ptr<PdfColumn> m_body = std::make_shared<PdfColumn>();
};

PdfElementPtr receiptQrBlock(const InvoicePageInputs &inputs)
{
    const auto centred = [](const QString &value, double size, bool bold, const QColor &colour) {
        return std::make_shared<PdfText>(value, PdfTextStyle{size, bold, false, colour},
                                         Qt::AlignHCenter);
    };
    auto block = std::make_shared<PdfColumn>();
    block->add(centred(QStringLiteral("Pay by UPI"), 7, true, kBlackThermalReceiptLayout));
    block->add(std::make_shared<PdfSpace>(3));
    block->add(std::make_shared<PdfAlign>(std::make_shared<PdfQrCode>(*inputs.upiLink, 96),
                                          Qt::AlignHCenter));
    block->add(std::make_shared<PdfSpace>(2));
    block->add(centred(QStringLiteral("Scan to pay"), 6, false, kBlackThermalReceiptLayout));
    block->add(centred(inputs.document.company.upiVpa.value_or(QString()), 6, false,
                       kGrey616161ThermalReceiptLayout));
    return block;
}

QString rateSuffix(std::int64_t bps)
{
    return bps == 0 ? QString() : QStringLiteral(" (") + gstRateText(bps) + QLatin1Char(')');
}

std::shared_ptr<PdfColumn> thermalReceiptBody(const InvoicePageInputs &inputs)
{
    const InvoiceDocument &document = inputs.document;
    const CompanyProfileData &company = document.company;
    const Invoice &invoice = document.invoice;
    const InvoicePdfOptions &options = inputs.options;
    const int sign = inputs.sign;
    const bool amounts = !options.hideAmounts;
    Receipt r;

    r.centred(company.name, 10, true);
    if (!company.gstin.isEmpty())
        r.centred(QStringLiteral("GSTIN: ") + company.gstin, 7);
    if (!company.address.isEmpty())
        r.centred(company.address, 7);
    if (!company.phone.isEmpty())
        r.centred(QStringLiteral("Ph: ") + company.phone, 7);
    r.space(4);
    r.centred(inputs.title, 8, true);
    r.rule();
    r.row(QStringLiteral("No: ") + inputs.numberText, formatIstDate(invoice.invoiceDate));
    if (options.validUntilDate)
        r.row(QStringLiteral("Valid till ") + formatIstDate(*options.validUntilDate));
    if (options.dueDate)
        r.row(QStringLiteral("Delivery by ") + formatIstDate(*options.dueDate));
    if (options.advancePaise && *options.advancePaise != 0)
        r.row(QStringLiteral("Advance received"), printedMoney(*options.advancePaise));
    const bool purchase = invoice.invoiceType == QLatin1StringView("purchase");
    if (purchase) {
        const QString billNumber = invoice.supplierBillNumber.value_or(QString()).trimmed();
        if (!billNumber.isEmpty())
            r.row(QStringLiteral("Supplier bill: ") + billNumber,
                  invoice.supplierBillDate ? formatIstDate(*invoice.supplierBillDate) : QString());
    }
    const bool purchaseSide = isPurchaseSide(inputs);
    r.row((!purchaseSide ? QStringLiteral("To: ")
                         : (sign == -1 ? QStringLiteral("Supplier: ") : QStringLiteral("From: "))) +
          partyName(inputs));
    const QString partyGstin =
        document.party ? document.party->gstin.value_or(QString()) : QString();
    // A registered buyer claims credit on this receipt: it carries their address and each
    // line's HSN and taxable value.
    const bool b2b = !partyGstin.isEmpty() && inputs.carriesGst;
    if (!partyGstin.isEmpty())
        r.row(QStringLiteral("GSTIN: ") + partyGstin);
    if (b2b) {
        const QString address = document.party->billingAddress.value_or(QString()).trimmed();
        if (!address.isEmpty())
            r.row(address);
    }
    const QString notes = invoice.notes.value_or(QString());
    if (sign == -1 && !notes.isEmpty())
        r.row(printedAgainstLine(notes, document.originalBill));
    // A tax invoice names where the supply goes when that is not the shop's own state, and
    // that no tax is payable by the buyer, as the full page does.
    const QString place = invoice.placeOfSupplyStateCode.value_or(QString()).trimmed();
    if (inputs.carriesGst && !place.isEmpty() && place != company.stateCode.trimmed())
        r.row(QStringLiteral("Place of supply: ") + printedStateText(place));
    const bool taxInvoice = inputs.carriesGst && !purchaseSide && !options.titleOverride;
    if (taxInvoice)
        r.row(QStringLiteral("Reverse charge: No"));
    r.rule();
    r.row(QStringLiteral("Item"), amounts ? QStringLiteral("Amount") : QString(), true);
    r.rule();
    for (const InvoiceLine &line : document.lines) {
        r.text(line.description);
        // The discount reads under the description, so the amount column adds up to the total.
        if (amounts && line.discountPaise != 0)
            r.row(QStringLiteral("  Less discount ") + printedMoney(sign * line.discountPaise));
        QString left = formatQuantity(line.quantityMilli) + QLatin1Char(' ') + line.unit;
        if (amounts)
            left += QStringLiteral(" \u00D7 ") + printedMoney(line.ratePaise) +
                    rateSuffix(line.taxRateBps);
        r.row(left, amounts ? printedMoney(sign * line.lineTotalPaise) : QString());
        if (b2b && amounts) {
            const QString hsn = line.hsnCode.value_or(QString()).trimmed();
            r.row(QStringLiteral("  ") +
                  (hsn.isEmpty() ? QString()
                                 : QStringLiteral("HSN ") + hsn + QStringLiteral(" \u00B7 ")) +
                  QStringLiteral("Taxable ") + printedMoney(sign * line.taxablePaise));
        }
        for (const QString &tracking : printedTrackingTexts(document, line))
            r.row(QStringLiteral("  ") + tracking);
    }
    if (!document.charges.empty() && amounts) {
        r.rule();
        for (const InvoiceCharge &charge : document.charges)
            r.row(charge.label + rateSuffix(charge.taxRateBps),
                  printedMoney(sign * (charge.taxablePaise + charge.cgstPaise + charge.sgstPaise +
                                       charge.igstPaise)));
    }
    const QString vehicle = options.vehicleNumber.value_or(QString());
    const QString transport = options.transportNote.value_or(QString());
    if (!vehicle.isEmpty() || !transport.isEmpty()) {
        r.rule();
        if (!vehicle.isEmpty())
            r.row(QStringLiteral("Vehicle: ") + vehicle);
        if (!transport.isEmpty())
            r.row(transport);
    }
    if (amounts) {
        r.rule();
        r.row(QStringLiteral("Subtotal"), printedMoney(sign * invoice.subtotalPaise));
        if (inputs.carriesGst) {
            if (invoice.isInterstate) {
                r.row(QStringLiteral("IGST"), printedMoney(sign * invoice.igstPaise));
            } else {
                r.row(QStringLiteral("CGST"), printedMoney(sign * invoice.cgstPaise));
                r.row(QStringLiteral("SGST"), printedMoney(sign * invoice.sgstPaise));
            }
            if (invoice.cessPaise != 0)
                r.row(QStringLiteral("Cess"), printedMoney(sign * invoice.cessPaise));
        }
        if (invoice.roundOffPaise != 0)
            r.row(QStringLiteral("Round off"), printedMoney(sign * invoice.roundOffPaise));
        r.rule();
        r.row(QStringLiteral("TOTAL"), printedMoney(sign * invoice.totalPaise), true);
        if (company.printShowReceivedBalance && invoice.paidPaise > 0) {
            r.row(QStringLiteral("Received"), printedMoney(sign * invoice.paidPaise));
            r.row(QStringLiteral("Balance due"),
                  printedMoney(sign * (invoice.totalPaise - invoice.paidPaise)));
        }
        if (company.printShowAmountInWords) {
            r.space(2);
            r.add(std::make_shared<PdfText>(
                QStringLiteral("Amount in words: ") +
                    amountInWordsIndian(sign * invoice.totalPaise),
                PdfTextStyle{6.5, false, true, kBlackThermalReceiptLayout}));
        }
    }
    r.rule();
    if (inputs.upiLink) {
        r.add(receiptQrBlock(inputs));
        r.rule();
    }
    if (inputs.carriesGst)
        r.centred(invoice.isInterstate ? QStringLiteral("Inter-state supply (IGST).")
                                       : QStringLiteral("Intra-state supply (CGST + SGST)."),
                  6);
    else if (inputs.isBillOfSupply)
        r.centred(QStringLiteral("Bill of supply: no GST is charged on these goods."), 6);
    if (options.challanSignatures) {
        r.row(QStringLiteral("Delivered By"), QString(), true);
        r.space(14);
        r.row(QStringLiteral("(Signature)"));
        r.space(8);
        r.row(QStringLiteral("Received By"), QString(), true);
        r.space(14);
        r.row(QStringLiteral("(Signature)"));
        r.rule();
    } else if ((taxInvoice || inputs.isBillOfSupply) && company.printShowSignatoryBlock) {
        // The signature a tax invoice and a bill of supply need, kept short on the roll.
        r.space(4);
        r.row(QStringLiteral("For ") + company.name, QString(), true);
        r.space(14);
        r.row(QStringLiteral("Authorised Signatory"));
        r.rule();
    }
    // The shop's terms and note speak to its customers, not to its suppliers.
    if (!purchaseSide) {
        const QString terms = company.printTermsAndConditions.value_or(QString()).trimmed();
        if (!terms.isEmpty())
            r.centred(terms, 6);
        const QString footerNote = company.printFooterNote.value_or(QString()).trimmed();
        if (!footerNote.isEmpty())
            r.centred(footerNote, 6);
    }
    if (options.titleOverride)
        r.centred(QStringLiteral("Computer-generated ") + options.titleOverride->toLower() +
                      QLatin1Char('.'),
                  6);
    else if (invoice.invoiceType == QLatin1StringView("sales_return"))
        r.centred(QStringLiteral("Computer-generated credit note."), 6);
    else if (invoice.invoiceType == QLatin1StringView("purchase_return"))
        r.centred(QStringLiteral("Computer-generated debit note."), 6);
    else if (purchase)
        r.centred(QStringLiteral("Computer-generated record of a purchase bill."), 6);
    else
        r.centred(QStringLiteral("Thank you for your business!"), 6);
    return r.body();
}

} // namespace

void buildThermalInvoicePdf(PdfDocument &pdf, const InvoicePageInputs &inputs)
{
    const InvoicePrintFormatSpec &spec = invoicePrintFormatSpec(inputs.format);
    const double margin = spec.margin;
    pdf.addRollPage(spec.width, QMarginsF(margin, margin, margin, margin),
                    thermalReceiptBody(inputs));
}

} // namespace tarsin
