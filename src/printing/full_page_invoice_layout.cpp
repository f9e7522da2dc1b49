/*
 * Lays out an invoice, or another document in an invoice's shape, on full PDF pages.
 * buildFullPageInvoicePdf works out margins and text width, then hands the PDF the elements from
 * pageBody and a callback that draws the footer. The body runs from the header and parties through
 * the items table to a close that is built twice, in normal and tight spacing. The builders share
 * one InvoicePageInputs: its sign is applied to the stored totals as they are printed, and its GST
 * and hide-amounts flags drop columns and whole blocks.
 */
#include "printing/amount_in_words.h"
#include "printing/invoice_page_inputs.h"
#include "printing/pdf/pdf_document.h"
#include "printing/pdf/pdf_qr_code.h"
#include "printing/pdf/pdf_table.h"
#include "printing/pdf/pdf_text.h"
#include "shared/gst_states.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>

namespace tarsin {

namespace {

const QColor kBlack(0x00, 0x00, 0x00);
const QColor kGrey616161(0x61, 0x61, 0x61);
const QColor kGrey757575(0x75, 0x75, 0x75);

// Lines of a long block that stay with its heading on the page it starts on.
constexpr int kLinesWithHeading = 2;

// A missing, empty or blank value comes back as the same empty string, so callers need a single
// isEmpty test.
QString trimmed(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

// The page's type sizes: A5 prints everything at a smaller scale.
class Look
{
public:
    explicit Look(const InvoicePageInputs &inputs)
        : m_scale(invoicePageScale(inputs.format))
    {
    }

    // For sizes that go straight into an element or a style. text() and space() scale by
    // themselves, so a size passed through here first would be scaled twice.
    double operator()(double points) const { return points * m_scale; }

    PdfElementPtr text(const QString &value, double size = 12, bool bold = false,
                       const QColor &colour = kBlack, Qt::Alignment alignment = Qt::AlignLeft) const
    {
        return std::make_shared<PdfText>(value, PdfTextStyle{size * m_scale, bold, false, colour},
                                         alignment);
    }
    PdfElementPtr space(double height) const
    {
        return std::make_shared<PdfSpace>(height * m_scale);
    }

private:
    // A plain number rather than a reference to the inputs, so that a copy of Look can live on
    // inside the footer callback.
    double m_scale;
};

// One style for the items, charges and tax tables, so they look alike. Padding and grid width are
// picked per format, while the type sizes follow the page scale.
PdfTableStyle tableStyle(const InvoicePageInputs &inputs)
{
    const bool a5 = inputs.format == InvoicePrintFormat::A5;
    const Look pt(inputs);
    PdfTableStyle table;
    table.cellPadding = a5 ? 3 : 5;
    table.grid = PdfBorder{a5 ? 0.75 : 1.0, kBlack};
    table.headerFill = inputs.style.tableHeaderFill;
    table.headerBottomLine = inputs.style.tableHeaderBottomLine;
    table.headerText = PdfTextStyle{pt(9), true, false, inputs.style.tableHeaderTextColor};
    table.bodyText = PdfTextStyle{pt(9), false, false, kBlack};
    return table;
}

// The title override is tested first because a pre-sale document carries its own kind in
// invoiceType. A title of "ESTIMATE" gives "Computer-generated estimate."
QString closingNote(const InvoicePageInputs &inputs)
{
    const QString &type = inputs.document.invoice.invoiceType;
    if (inputs.options.titleOverride)
        return QStringLiteral("Computer-generated ") + inputs.options.titleOverride->toLower() +
               QLatin1Char('.');
    if (type == QLatin1StringView("sales_return"))
        return QStringLiteral("Computer-generated credit note.");
    if (type == QLatin1StringView("purchase_return"))
        return QStringLiteral("Computer-generated debit note.");
    if (type == QLatin1StringView("purchase"))
        return QStringLiteral("Computer-generated record of a purchase bill.");
    // Comes after the returns and purchases, so those keep their own wording even when the
    // bill-of-supply flag is set.
    if (inputs.isBillOfSupply)
        return QStringLiteral("Computer-generated bill of supply.");
    return QStringLiteral("Computer-generated invoice.");
}

// The rule, the supply and closing note on the left, and where the page belongs on the right:
// the bill's number, the copy and "Page n of N".
PdfPageFooter pageFooter(const InvoicePageInputs &inputs)
{
    QStringList notes;
    if (inputs.carriesGst)
        notes << (inputs.document.invoice.isInterstate
                      ? QStringLiteral("Inter-state supply (IGST).")
                      : QStringLiteral("Intra-state supply (CGST + SGST)."));
    notes << closingNote(inputs);
    const Look pt(inputs);
    const QString left = notes.join(QLatin1Char(' '));
    // Number "7" with the copy label "Original" prints as "7 · Original · Page 1 of 2"; without a
    // label that part and its dot are left out.
    QStringList where{inputs.numberText};
    if (inputs.copyLabel)
        where << *inputs.copyLabel;
    const QString place = where.join(QStringLiteral(" \u00B7 "));
    // Everything is captured by value, as the callback runs after this function has returned, once
    // the page number and count are known.
    return [pt, left, place](int page, int count) -> PdfElementPtr {
        auto row = std::make_shared<PdfRow>(12, PdfRow::Cross::Top);
        row->add(pt.text(left, 8, false, kGrey757575), 1);
        row->add(pt.text(place + QStringLiteral(" \u00B7 Page ") + QString::number(page) +
                             QStringLiteral(" of ") + QString::number(count),
                         8, false, kGrey757575, Qt::AlignRight));
        return std::make_shared<PdfColumn>(
            PdfElements{std::make_shared<PdfRule>(1, pt(16), kBlack), row});
    };
}

// Up to three columns: the party, its shipping address and the place of supply. Without a party
// the first still prints a heading and a name, and the second is left out.
PdfElementPtr partyBlock(const InvoicePageInputs &inputs)
{
    const Look pt(inputs);
    const CompanyProfileData &company = inputs.document.company;
    const std::optional<Party> &party = inputs.document.party;
    auto row = std::make_shared<PdfRow>(pt(16), PdfRow::Cross::Top);

    auto billTo = std::make_shared<PdfColumn>();
    billTo->add(pt.text(partyHeading(inputs), 9, true, kGrey616161));
    billTo->add(pt.space(2));
    billTo->add(pt.text(partyName(inputs), 12, true));
    if (party) {
        const QString gstin = party->gstin.value_or(QString());
        if (!gstin.isEmpty())
            billTo->add(pt.text(QStringLiteral("GSTIN: ") + gstin));
        const QString address = party->billingAddress.value_or(QString());
        if (!address.isEmpty())
            billTo->add(pt.text(address));
        // An unregistered buyer's state is on no GSTIN, so the bill names it.
        const QString state = trimmed(party->stateCode);
        if (gstin.isEmpty() && !state.isEmpty())
            billTo->add(pt.text(QStringLiteral("State: ") + printedStateText(state)));
        const QString phone = party->phone.value_or(QString());
        if (!phone.isEmpty())
            billTo->add(pt.text(QStringLiteral("Phone: ") + phone));
    }
    row->add(billTo, 1);

    // Empty when there is no party, which is what makes the use of party->name below valid.
    const QString shipping = party ? trimmed(party->shippingAddress) : QString();
    if (company.printShowShippingAddress && !shipping.isEmpty()) {
        auto shipTo = std::make_shared<PdfColumn>();
        shipTo->add(pt.text(QStringLiteral("Ship To"), 9, true, kGrey616161));
        shipTo->add(pt.space(2));
        shipTo->add(pt.text(party->name, 12, true));
        shipTo->add(pt.text(shipping));
        row->add(shipTo, 1);
    }
    // Taken from the invoice and not from the party, so it can print for a sale without a party,
    // and may differ from the party's own state.
    if (const auto &state = inputs.document.invoice.placeOfSupplyStateCode) {
        auto place = std::make_shared<PdfColumn>();
        place->add(
            pt.text(QStringLiteral("Place of supply"), 9, false, kGrey757575, Qt::AlignRight));
        place->add(pt.text(printedStateText(*state), 11, false, kBlack, Qt::AlignRight));
        row->add(place);
    }
    return row;
}

// Decides first which columns the page has, then builds the heading and each row from the same
// flags. A row must add its cells in the order of the addColumn calls, or figures end up under the
// wrong title.
std::shared_ptr<PdfTable> itemsTable(const InvoicePageInputs &inputs)
{
    const InvoiceDocument &document = inputs.document;
    const std::vector<InvoiceLine> &lines = document.lines;
    const bool amounts = !inputs.options.hideAmounts;
    // Hidden amounts take the GST columns with them, and cess in turn depends on GST.
    const bool gst = amounts && inputs.carriesGst;
    const auto anyLine = [&lines](auto predicate) {
        return std::any_of(lines.begin(), lines.end(), predicate);
    };
    // Shown on either page size only when some line has cess.
    const bool cess = gst && anyLine([](const InvoiceLine &line) { return line.cessPaise != 0; });
    // A5 has no room for a column no line fills.
    const bool compact = inputs.format == InvoicePrintFormat::A5;
    // Formats other than A5 keep the HSN column even when no line has a code; on A5 one line with
    // a code that is not blank brings it back.
    const bool hsn = !compact || anyLine([](const InvoiceLine &line) {
        return !line.hsnCode.value_or(QString()).trimmed().isEmpty();
    });
    const bool discount =
        amounts &&
        (!compact || anyLine([](const InvoiceLine &line) { return line.discountPaise != 0; }));
    using C = PdfTableColumn;
    using A = PdfCellAlign;
    // Number and description are always there and always first; the extra rows under a line count
    // on that.
    std::vector<C> columns{C::whole(A::Center), C::flex(3)};
    QStringList heading{QStringLiteral("#"), QStringLiteral("Description")};
    // Adds a column and its title together, so that their numbers cannot drift apart.
    const auto addColumn = [&](bool shown, C column, const char *title) {
        if (!shown)
            return;
        columns.push_back(column);
        heading << QString::fromUtf8(title);
    };
    addColumn(hsn, C::whole(), "HSN");
    addColumn(true, C::whole(A::Right), "Qty");
    addColumn(amounts, C::whole(A::Right), "Rate");
    addColumn(discount, C::whole(A::Right), "Disc");
    addColumn(gst, C::whole(A::Right), "Taxable");
    addColumn(gst, C::whole(A::Center), "GST%");
    addColumn(gst, C::whole(A::Right), "Tax");
    addColumn(cess, C::whole(A::Right), "Cess");
    addColumn(amounts, C::whole(A::Right), "Amount");

    auto table = std::make_shared<PdfTable>(columns, tableStyle(inputs));
    table->setHeader(heading);
    const int sign = inputs.sign;
    int position = 0;
    for (const InvoiceLine &line : lines) {
        QStringList cells{QString::number(++position), line.description};
        if (hsn)
            cells << line.hsnCode.value_or(QString());
        cells << formatQuantity(line.quantityMilli) + QLatin1Char(' ') + line.unit;
        // The rate is a price per unit and prints without the sign; the sign goes on the amounts
        // worked out from it.
        if (amounts)
            cells << printedMoney(line.ratePaise);
        // A dash marks a line without discount, so that it does not read as a discount of 0.00.
        if (discount)
            cells << (line.discountPaise == 0 ? QStringLiteral("\u2014")
                                              : printedMoney(sign * line.discountPaise));
        // Adding all three heads spares a branch between inter-state and intra-state bills: the
        // column shows the whole tax of the line.
        if (gst) {
            cells << printedMoney(sign * line.taxablePaise) << gstRateText(line.taxRateBps)
                  << printedMoney(sign * (line.cgstPaise + line.sgstPaise + line.igstPaise));
        }
        if (cess)
            cells << printedMoney(sign * line.cessPaise);
        if (amounts)
            cells << printedMoney(sign * line.lineTotalPaise);
        // Tracking texts and custom fields follow as rows of their own with an empty number cell,
        // so position counts only real lines. They fill just the first two cells.
        table->addRow(cells);
        for (const QString &tracking : printedTrackingTexts(document, line))
            table->addRow({QString(), QStringLiteral("  ") + tracking});
        // Custom fields are looked up by item, so a line without an item has none, and two lines
        // of the same item repeat the same fields.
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

// Used only when amounts are shown, so unlike the items table it does not test for hidden ones.
// Without GST it has three columns, with GST six.
std::shared_ptr<PdfTable> chargesTable(const InvoicePageInputs &inputs)
{
    const bool gst = inputs.carriesGst;
    using C = PdfTableColumn;
    using A = PdfCellAlign;
    std::vector<C> columns{C::flex(3), C::whole()};
    QStringList heading{QStringLiteral("Additional charge"), QStringLiteral("SAC")};
    if (gst) {
        columns.insert(columns.end(),
                       {C::whole(A::Right), C::whole(A::Center), C::whole(A::Right)});
        heading << QStringLiteral("Taxable") << QStringLiteral("GST%") << QStringLiteral("Tax");
    }
    columns.push_back(C::whole(A::Right));
    heading << QStringLiteral("Amount");
    auto table = std::make_shared<PdfTable>(columns, tableStyle(inputs));
    table->setHeader(heading);
    const int sign = inputs.sign;
    for (const InvoiceCharge &charge : inputs.document.charges) {
        const std::int64_t tax = charge.cgstPaise + charge.sgstPaise + charge.igstPaise;
        QStringList cells{charge.label, charge.sacCode.value_or(QString())};
        if (gst)
            cells << printedMoney(sign * charge.taxablePaise) << gstRateText(charge.taxRateBps)
                  << printedMoney(sign * tax);
        // Built from taxable value and tax rather than from amountPaise, which may or may not
        // include tax. A taxable 10000 paise with 1800 of tax prints as 11800 paise in either
        // case.
        cells << printedMoney(sign * (charge.taxablePaise + tax));
        table->addRow(cells);
    }
    return table;
}

// The tax by rate over lines and charges: the rate, the taxable value, each head's rate and
// amount, and cess.
std::shared_ptr<PdfTable> taxSummaryTable(const InvoicePageInputs &inputs)
{
    // Running totals in paise for one GST rate. They add up the stored tax of each line, with no
    // recomputing from the rate, so the table agrees with the rows above it.
    struct Sums
    {
        std::int64_t taxable = 0;
        std::int64_t cgst = 0;
        std::int64_t sgst = 0;
        std::int64_t igst = 0;
        std::int64_t cess = 0;
    };
    // An ordered map, so the rates print from lowest to highest. The first use of a rate creates
    // its sums at zero.
    std::map<std::int64_t, Sums> byRate;
    for (const InvoiceLine &line : inputs.document.lines) {
        Sums &sums = byRate[line.taxRateBps];
        sums.taxable += line.taxablePaise;
        sums.cgst += line.cgstPaise;
        sums.sgst += line.sgstPaise;
        sums.igst += line.igstPaise;
        // Cess is grouped under the line's GST rate: lines with the same GST rate but different
        // cess rates share one figure.
        sums.cess += line.cessPaise;
    }
    // Charges share the rows of lines with the same rate. They have no cess to add.
    for (const InvoiceCharge &charge : inputs.document.charges) {
        Sums &sums = byRate[charge.taxRateBps];
        sums.taxable += charge.taxablePaise;
        sums.cgst += charge.cgstPaise;
        sums.sgst += charge.sgstPaise;
        sums.igst += charge.igstPaise;
    }
    const bool inter = inputs.document.invoice.isInterstate;
    const bool cess = std::any_of(byRate.begin(), byRate.end(),
                                  [](const auto &entry) { return entry.second.cess != 0; });
    using C = PdfTableColumn;
    using A = PdfCellAlign;
    std::vector<C> columns{C::whole(A::Center), C::whole(A::Right)};
    QStringList heading{QStringLiteral("GST%"), QStringLiteral("Taxable")};
    const QStringList heads = inter ? QStringList{QStringLiteral("IGST")}
                                    : QStringList{QStringLiteral("CGST"), QStringLiteral("SGST")};
    // Each head gets two columns, rate and amount, so an inter-state bill has one pair and an
    // intra-state bill two. The cells below follow the same order.
    for (const QString &head : heads) {
        columns.insert(columns.end(), {C::whole(A::Center), C::whole(A::Right)});
        heading << head + QStringLiteral(" rate") << head;
    }
    if (cess) {
        columns.push_back(C::whole(A::Right));
        heading << QStringLiteral("Cess");
    }
    auto table = std::make_shared<PdfTable>(columns, tableStyle(inputs));
    table->setHeader(heading);
    const int sign = inputs.sign;
    for (const auto &[rate, sums] : byRate) {
        QStringList cells{gstRateText(rate), printedMoney(sign * sums.taxable)};
        if (inter) {
            cells << gstRateText(rate) << printedMoney(sign * sums.igst);
        } else {
            // The second half is what the first leaves over, so an odd rate still adds up: 25
            // basis points split into 12 and 13, where halving twice would give only 24.
            cells << gstRateText(rate / 2) << printedMoney(sign * sums.cgst)
                  << gstRateText(rate - rate / 2) << printedMoney(sign * sums.sgst);
        }
        if (cess)
            cells << printedMoney(sign * sums.cess);
        table->addRow(cells);
    }
    return table;
}

// Returns null when there is neither a vehicle nor a note, so the caller must test the result
// before adding it.
PdfElementPtr transportBox(const InvoicePageInputs &inputs)
{
    const Look pt(inputs);
    const QString vehicle = inputs.options.vehicleNumber.value_or(QString());
    const QString note = inputs.options.transportNote.value_or(QString());
    if (vehicle.isEmpty() && note.isEmpty())
        return nullptr;
    auto lines = std::make_shared<PdfColumn>();
    if (!vehicle.isEmpty())
        lines->add(pt.text(QStringLiteral("Vehicle No: ") + vehicle, 9));
    if (!note.isEmpty())
        lines->add(pt.text(note, 9));
    return std::make_shared<PdfBox>(lines, QMarginsF(8, 8, 8, 8), std::nullopt,
                                    lightGreyPdfBorder());
}

// Expects the amount with its sign already applied, and prints it as it is.
PdfElementPtr totalsRow(const Look &pt, const QString &label, std::int64_t paise, bool bold = false)
{
    auto row = std::make_shared<PdfRow>(8, PdfRow::Cross::Top);
    row->add(pt.text(label, 11, bold), 1);
    row->add(pt.text(printedMoney(paise), 11, bold, kBlack, Qt::AlignRight));
    return std::make_shared<PdfBox>(row, QMarginsF(0, pt(2), 0, pt(2)));
}

// Prints the totals stored in the invoice without adding up the lines again. Tax rows depend on
// GST being carried, and cess and round off appear only when they are not zero.
PdfElementPtr totalsBlock(const InvoicePageInputs &inputs)
{
    const Look pt(inputs);
    const Invoice &invoice = inputs.document.invoice;
    const int sign = inputs.sign;
    auto block = std::make_shared<PdfColumn>();
    block->add(totalsRow(pt, QStringLiteral("Subtotal"), sign * invoice.subtotalPaise));
    if (inputs.carriesGst) {
        if (invoice.isInterstate) {
            block->add(totalsRow(pt, QStringLiteral("IGST"), sign * invoice.igstPaise));
        } else {
            block->add(totalsRow(pt, QStringLiteral("CGST"), sign * invoice.cgstPaise));
            block->add(totalsRow(pt, QStringLiteral("SGST"), sign * invoice.sgstPaise));
        }
        if (invoice.cessPaise != 0)
            block->add(totalsRow(pt, QStringLiteral("Cess"), sign * invoice.cessPaise));
    }
    // Tested against zero and not for being positive, since rounding can go down as well as up.
    if (invoice.roundOffPaise != 0)
        block->add(totalsRow(pt, QStringLiteral("Round off"), sign * invoice.roundOffPaise));
    block->add(std::make_shared<PdfRule>(1, pt(16), kBlack));
    block->add(totalsRow(pt, QStringLiteral("Total"), sign * invoice.totalPaise, true));
    // With a total of 118000 paise and 50000 paid, the rows show 50000 received and 68000 due. An
    // unpaid bill gets neither row, whatever the setting.
    if (inputs.document.company.printShowReceivedBalance && invoice.paidPaise > 0) {
        block->add(totalsRow(pt, QStringLiteral("Received"), sign * invoice.paidPaise));
        block->add(totalsRow(pt, QStringLiteral("Balance due"),
                             sign * (invoice.totalPaise - invoice.paidPaise)));
    }
    return std::make_shared<PdfAlign>(block, Qt::AlignRight, pt(240));
}

// Needs inputs.upiLink to hold a value, which the caller checks before calling.
PdfElementPtr upiQrBlock(const InvoicePageInputs &inputs)
{
    const Look pt(inputs);
    auto block = std::make_shared<PdfColumn>();
    block->add(pt.text(QStringLiteral("Pay by UPI"), 9, true));
    block->add(pt.space(4));
    block->add(std::make_shared<PdfQrCode>(*inputs.upiLink, pt(84)));
    block->add(pt.space(3));
    block->add(pt.text(QStringLiteral("Scan to pay"), 8));
    block->add(pt.text(inputs.document.company.upiVpa.value_or(QString()), 7, false, kGrey616161));
    return block;
}

// A challan gets one place to sign for whoever delivers and one for whoever receives; other
// documents get a single one for the company. The tight setting shortens only the company's space.
PdfElementPtr signatureBlock(const InvoicePageInputs &inputs, bool tight)
{
    const Look pt(inputs);
    const auto line = [&pt](const QString &value, double size, bool bold) {
        return pt.text(value, size, bold, kBlack, Qt::AlignRight);
    };
    auto block = std::make_shared<PdfColumn>();
    if (inputs.options.challanSignatures) {
        block->add(line(QStringLiteral("Delivered By"), 10, true));
        block->add(pt.space(28));
        block->add(line(QStringLiteral("(Signature)"), 9, false));
        block->add(pt.space(16));
        block->add(line(QStringLiteral("Received By"), 10, true));
        block->add(pt.space(28));
        block->add(line(QStringLiteral("(Signature)"), 9, false));
    } else {
        block->add(line(QStringLiteral("For ") + inputs.document.company.name, 12, true));
        block->add(pt.space(tight ? 24 : 32));
        block->add(line(QStringLiteral("Authorised Signatory"), 10, false));
    }
    return block;
}

// A heading over a text that may run over pages: split at its lines, the heading staying with
// the first of them.
void addSplitBlock(PdfElements &body, const PdfTheme &theme, double width, PdfElementPtr heading,
                   const QString &value, const PdfTextStyle &style)
{
    // The text is wrapped here at the width of the page body, because each line becomes an element
    // of its own and a page can then break between them. A width other than the printed one would
    // break lines in the wrong places.
    const PdfText whole(value, style);
    const QStringList lines = whole.wrappedLines(theme, width);
    auto first = std::make_shared<PdfColumn>();
    if (heading)
        first->add(std::move(heading));
    // Kept across both loops: the first puts up to two lines in one element with the heading, the
    // second goes on from there. Five lines give four elements, the heading with two lines and
    // three single lines.
    qsizetype next = 0;
    for (; next < lines.size() && next < kLinesWithHeading; ++next)
        first->add(std::make_shared<PdfText>(lines[next], style));
    body.push_back(first);
    for (; next < lines.size(); ++next)
        body.push_back(std::make_shared<PdfText>(lines[next], style));
}

// A text set in two columns side by side, its lines read down the left one first.
PdfElementPtr twoColumnText(const PdfTheme &theme, double width, const QString &value,
                            const PdfTextStyle &style, double gap)
{
    // The gap is taken off before halving: a width of 500 with a gap of 16 leaves 242 for each
    // column, and the text is wrapped to that.
    const double half = (width - gap) / 2;
    const QStringList lines = PdfText(value, style).wrappedLines(theme, half);
    // Rounded up, so an odd line goes to the left: seven lines split into four and three.
    const qsizetype leftCount = (lines.size() + 1) / 2;
    auto row = std::make_shared<PdfRow>(gap, PdfRow::Cross::Top);
    auto left = std::make_shared<PdfColumn>();
    auto right = std::make_shared<PdfColumn>();
    for (qsizetype i = 0; i < lines.size(); ++i)
        (i < leftCount ? left : right)->add(std::make_shared<PdfText>(lines[i], style));
    row->add(left, 1);
    row->add(right, 1);
    return row;
}

// Charges, tax summary, transport, totals with the payment QR, amount in words, terms, the
// footer note (a shop's bank line) and the signature. Tight: half the gaps and the terms in
// two columns, for a bill whose close would otherwise need a page of its own.
PdfElements closingBlock(const InvoicePageInputs &inputs, const PdfTheme &theme, double width,
                         bool tight)
{
    const Look pt(inputs);
    // Halves only the gaps between blocks; spaces inside a block are not touched by it.
    const auto gap = [&pt, tight](double points) { return pt.space(tight ? points / 2 : points); };
    const CompanyProfileData &company = inputs.document.company;
    const InvoicePdfOptions &options = inputs.options;
    PdfElements closing;
    // Charges, tax summary, totals, payment QR and amount in words all go when amounts are hidden.
    // Transport details, terms and signature do not depend on that.
    if (!inputs.document.charges.empty() && !options.hideAmounts) {
        closing.push_back(gap(12));
        closing.push_back(chargesTable(inputs));
    }
    if (inputs.carriesGst && !options.hideAmounts) {
        closing.push_back(gap(8));
        closing.push_back(taxSummaryTable(inputs));
    }
    // Null when there is nothing to show, and then its gap is left out as well.
    if (PdfElementPtr transport = transportBox(inputs)) {
        closing.push_back(gap(8));
        closing.push_back(std::move(transport));
    }
    const bool qr = inputs.upiLink.has_value();
    if (!options.hideAmounts) {
        closing.push_back(gap(12));
        // The payment QR sits beside the totals it asks for, which keeps the close short.
        auto totals = std::make_shared<PdfRow>(16, PdfRow::Cross::Top, true);
        // Without a link an empty space stands in for the QR, so the totals remain the second
        // element of the row.
        totals->add(qr ? upiQrBlock(inputs) : pt.space(0));
        totals->add(totalsBlock(inputs));
        closing.push_back(totals);
        if (company.printShowAmountInWords) {
            closing.push_back(gap(10));
            // The total is passed with its sign, so a negative one reads "Minus Rupees ...". The
            // style is built directly, without Look::text, and so has to scale its size itself.
            closing.push_back(std::make_shared<PdfText>(
                QStringLiteral("Amount in words: ") +
                    amountInWordsIndian(inputs.sign * inputs.document.invoice.totalPaise),
                PdfTextStyle{pt(10), false, true, kBlack}));
        }
    }
    // The terms and the note are the shop's words to its customers: a record of a supplier's
    // bill or a return to the supplier carries neither.
    if (!isPurchaseSide(inputs)) {
        // Already scaled, for use in elements made without Look::text. Terms and footer note share
        // it, and the tight setting makes both a point smaller before scaling.
        const PdfTextStyle small{pt(tight ? 8 : 9), false, false, kBlack};
        const QString terms = trimmed(company.printTermsAndConditions);
        if (!terms.isEmpty()) {
            closing.push_back(gap(16));
            PdfElementPtr heading = std::make_shared<PdfColumn>(PdfElements{
                pt.text(QStringLiteral("Terms & Conditions"), 9, true, kGrey616161), pt.space(2)});
            // In the tight setting heading and terms form a single element in two columns;
            // otherwise the terms are split into lines that can run on to the next page.
            if (tight) {
                closing.push_back(std::make_shared<PdfColumn>(
                    PdfElements{heading, twoColumnText(theme, width, terms, small, pt(16))}));
            } else {
                addSplitBlock(closing, theme, width, heading, terms, small);
            }
        }
        const QString footerNote = trimmed(company.printFooterNote);
        if (!footerNote.isEmpty()) {
            // The note has no heading and keeps the full width in both settings, so only its type
            // size and the gap before it change.
            closing.push_back(gap(10));
            addSplitBlock(closing, theme, width, nullptr, footerNote, small);
        }
    }
    if (company.printShowSignatoryBlock) {
        closing.push_back(gap(16));
        closing.push_back(
            std::make_shared<PdfAlign>(signatureBlock(inputs, tight), Qt::AlignRight));
    }
    return closing;
}

// Puts the page together from top to bottom. The order of the push_back calls is the order in
// print, and width has to be the width inside the margins, as the closing texts are wrapped to it.
PdfElements pageBody(const InvoicePageInputs &inputs, const PdfTheme &theme, double width)
{
    const Look pt(inputs);
    const InvoicePdfOptions &options = inputs.options;
    PdfElements body;
    if (inputs.copyLabel)
        body.push_back(pt.text(*inputs.copyLabel, 8, true, kGrey616161, Qt::AlignRight));
    body.push_back(invoicePageHeader(inputs.style, inputs));
    for (PdfElementPtr &rule : invoiceHeaderRules(inputs.style))
        body.push_back(std::move(rule));
    body.push_back(partyBlock(inputs));

    // An advance of zero counts as none, so the gap below is added only when at least one of the
    // two lines follows it.
    const bool advance = options.advancePaise && *options.advancePaise != 0;
    if (options.dueDate || advance) {
        body.push_back(pt.space(8));
        if (options.dueDate)
            body.push_back(
                pt.text(QStringLiteral("Delivery by: ") + formatIstDate(*options.dueDate), 10));
        if (advance)
            body.push_back(pt.text(
                QStringLiteral("Advance received: ") + printedMoney(*options.advancePaise), 10));
    }
    body.push_back(pt.space(16));
    body.push_back(itemsTable(inputs));

    // What closes the bill goes on the page of its last rows, set tighter there before a page
    // is added for it, so that no page holds only the terms.
    PdfElements closing = closingBlock(inputs, theme, width, false);
    // Both versions are built up front, so that the layout can fall back on the tight one. The
    // close is empty when amounts, transport, terms, note and signature are all absent, and then
    // nothing is added.
    if (!closing.empty())
        body.push_back(std::make_shared<PdfKeepWithPrevious>(
            std::move(closing), closingBlock(inputs, theme, width, true)));
    return body;
}

} // namespace

// The figures of this layout are formatted here, so a change of format reaches the tables, the
// totals and the advance alike. The sign has to be applied by the caller.
QString printedMoney(std::int64_t paise)
{
    return formatPrintedMoney(paise);
}

// Adds one page set to the PDF, holding the whole document in the format the inputs name. The same
// padding gives both the margins and the body width, so the two cannot disagree.
void buildFullPageInvoicePdf(PdfDocument &pdf, const InvoicePageInputs &inputs)
{
    const InvoicePrintFormatSpec &spec = invoicePrintFormatSpec(inputs.format);
    // A5 keeps a narrower margin: its width goes to the figures.
    const double padding =
        inputs.style.pagePadding * (inputs.format == InvoicePrintFormat::A5 ? 0.7 : 1.0);
    // Padding is taken off on both sides: a page 400 wide with a padding of 20 leaves 360 for the
    // body.
    const double width = spec.width - 2 * padding;
    pdf.addPageSet({QSizeF(spec.width, spec.height), QMarginsF(padding, padding, padding, padding)},
                   pageBody(inputs, pdf.theme(), width), pageFooter(inputs));
}

} // namespace tarsin
