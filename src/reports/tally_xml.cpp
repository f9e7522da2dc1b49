#include "reports/tally_xml.h"

#include "database/app_database.h"
#include "database/connection.h"
#include "reports/gst_queries.h"
#include "reports/gst_reports.h"
#include "shared/ist_date.h"

#include <cstdlib>
#include <map>
#include <set>

namespace tarsin {

namespace {

const QString kCash = QStringLiteral("Cash");
const QString kBank = QStringLiteral("Bank");
const QString kRoundOff = QStringLiteral("Round Off");
const QString kSales = QStringLiteral("Sales A/c");
const QString kPurchase = QStringLiteral("Purchase A/c");
const QString kView = QStringLiteral("Accounting Voucher View");

std::int64_t intAt(const SqlRow &row, int i)
{
    const auto *number = std::get_if<std::int64_t>(&row.at(i));
    return number ? *number : 0;
}

QString textAt(const SqlRow &row, int i)
{
    const auto *text = std::get_if<QString>(&row.at(i));
    return text ? *text : QString();
}

QString rateText(std::int64_t bps)
{
    if (bps % 100 == 0)
        return QString::number(bps / 100);
    return QString::number(double(bps) / 100.0, 'f', 2);
}

QString amountText(std::int64_t paise)
{
    const std::int64_t magnitude = std::abs(paise);
    return (paise < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

class Builder
{
public:
    TallyExport model;

    void ledger(const QString &name, const QString &parent, bool isParty = false,
                const QString &gstin = {}, const QString &dutyHead = {})
    {
        if (m_ledgers.try_emplace(name, model.ledgers.size()).second)
            model.ledgers.push_back({name, parent, isParty, gstin, dutyHead});
    }

    void unit(const QString &name)
    {
        if (m_units.insert(name).second)
            model.units.push_back(name);
    }

    // A credit-positive figure becomes an entry on the side its sign says; zero adds none.
    static void entry(TallyVoucher &voucher, const QString &ledger, std::int64_t creditValue)
    {
        if (creditValue != 0)
            voucher.entries.push_back({ledger, std::abs(creditValue), creditValue < 0});
    }

    QString taxLedger(bool output, const char *head, const char *dutyHead, std::int64_t headRateBps)
    {
        const QString name = tallyTaxLedgerName(output, QString::fromUtf8(head), headRateBps);
        ledger(name, QStringLiteral("Duties & Taxes"), false, {}, QString::fromUtf8(dutyHead));
        return name;
    }

    // A bill's voucher: the party, the sales or purchase ledger, one tax entry per head and
    // rate that carries an amount, and the round-off that makes the total.
    void bill(const Gstr1Invoice &invoice, bool sales, const QString &partyLedger)
    {
        TallyVoucher voucher;
        voucher.date = invoice.invoiceDate;
        voucher.number = invoice.invoiceNumber;
        voucher.partyLedger = partyLedger;
        if (sales)
            voucher.voucherType =
                invoice.isReturn() ? QStringLiteral("Credit Note") : QStringLiteral("Sales");
        else
            voucher.voucherType =
                invoice.isReturn() ? QStringLiteral("Debit Note") : QStringLiteral("Purchase");
        struct Taxes
        {
            std::int64_t cgst = 0, sgst = 0, igst = 0;
        };
        std::map<std::int64_t, Taxes> byRate;
        std::map<std::int64_t, std::int64_t> cessByRate;
        std::int64_t taxable = 0;
        std::int64_t parts = 0;
        for (const Gstr1Line &l : invoice.lines) {
            taxable += l.taxablePaise;
            Taxes &t = byRate[l.taxRateBps];
            t.cgst += l.cgstPaise;
            t.sgst += l.sgstPaise;
            t.igst += l.igstPaise;
            cessByRate[l.cessRateBps] += l.cessPaise;
            parts += l.taxablePaise + l.cgstPaise + l.sgstPaise + l.igstPaise + l.cessPaise;
        }
        for (const Gstr1Charge &ch : invoice.charges) {
            taxable += ch.taxablePaise;
            Taxes &t = byRate[ch.taxRateBps];
            t.cgst += ch.cgstPaise;
            t.sgst += ch.sgstPaise;
            t.igst += ch.igstPaise;
            parts += ch.taxablePaise + ch.cgstPaise + ch.sgstPaise + ch.igstPaise;
        }
        // Sales figures are credits and purchase figures debits; returns carry their own sign.
        const std::int64_t side = sales ? 1 : -1;
        entry(voucher, partyLedger, -side * invoice.totalPaise);
        entry(voucher, sales ? kSales : kPurchase, side * taxable);
        for (const auto &[rateBps, t] : byRate) {
            if (t.cgst != 0)
                entry(voucher, taxLedger(sales, "CGST", "Central Tax", rateBps / 2), side * t.cgst);
            if (t.sgst != 0)
                entry(voucher, taxLedger(sales, "SGST", "State Tax", rateBps / 2), side * t.sgst);
            if (t.igst != 0)
                entry(voucher, taxLedger(sales, "IGST", "Integrated Tax", rateBps), side * t.igst);
        }
        for (const auto &[rateBps, cess] : cessByRate) {
            if (cess != 0)
                entry(voucher, taxLedger(sales, "Cess", "Cess", rateBps), side * cess);
        }
        const std::int64_t roundOff = invoice.totalPaise - parts;
        if (roundOff != 0) {
            ledger(kRoundOff, QStringLiteral("Indirect Expenses"));
            entry(voucher, kRoundOff, side * roundOff);
        }
        if (!voucher.entries.empty())
            model.vouchers.push_back(std::move(voucher));
    }

private:
    std::map<QString, std::size_t> m_ledgers;
    std::set<QString> m_units;
};

void writeElement(QString &out, const char *tag, const QString &value)
{
    out += QLatin1Char('<') + QLatin1StringView(tag) + QLatin1Char('>') + tallyEscape(value) +
           QStringLiteral("</") + QLatin1StringView(tag) + QLatin1Char('>');
}

void writeVoucher(QString &out, const TallyVoucher &v)
{
    out += QStringLiteral("<VOUCHER VCHTYPE=\"") + tallyEscape(v.voucherType) +
           QStringLiteral("\" ACTION=\"Create\" OBJVIEW=\"") + kView + QStringLiteral("\">");
    writeElement(out, "DATE", formatTallyDate(v.date));
    writeElement(out, "VOUCHERTYPENAME", v.voucherType);
    writeElement(out, "VOUCHERNUMBER", v.number);
    if (!v.partyLedger.isEmpty())
        writeElement(out, "PARTYLEDGERNAME", v.partyLedger);
    writeElement(out, "PERSISTEDVIEW", kView);
    for (const TallyVoucherEntry &e : v.entries) {
        out += QStringLiteral("<ALLLEDGERENTRIES.LIST>");
        writeElement(out, "LEDGERNAME", e.ledgerName);
        writeElement(out, "ISDEEMEDPOSITIVE",
                     e.isDebit ? QStringLiteral("Yes") : QStringLiteral("No"));
        writeElement(out, "AMOUNT", amountText(e.isDebit ? -e.amountPaise : e.amountPaise));
        out += QStringLiteral("</ALLLEDGERENTRIES.LIST>");
    }
    out += QStringLiteral("</VOUCHER>");
}

} // namespace

QString formatTallyDate(std::int64_t utcMillis)
{
    const IstDateTime d = istDateTimeFromMillis(utcMillis);
    return QStringLiteral("%1%2%3")
        .arg(d.year)
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

QString tallyPaymentLedger(const QString &method)
{
    static const QStringList bank{QStringLiteral("bank"), QStringLiteral("cheque"),
                                  QStringLiteral("card"), QStringLiteral("upi")};
    return bank.contains(method) ? kBank : kCash;
}

QString tallyTaxLedgerName(bool output, const QString &head, std::int64_t headRateBps)
{
    return (output ? QStringLiteral("Output ") : QStringLiteral("Input ")) + head +
           QStringLiteral(" @") + rateText(headRateBps) + QLatin1Char('%');
}

QString tallyEscape(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return out;
}

TallyExport buildTallyExport(Connection &c, std::int64_t fromMillis, std::int64_t toMillis)
{
    Builder b;
    for (const SqlRow &r :
         c.query(QStringLiteral("SELECT name, type, IFNULL(gstin, '') FROM parties "
                                "WHERE deleted_at IS NULL ORDER BY name"))) {
        const bool customer = textAt(r, 1) != QLatin1StringView("vendor");
        b.ledger(textAt(r, 0),
                 customer ? QStringLiteral("Sundry Debtors") : QStringLiteral("Sundry Creditors"),
                 true, textAt(r, 2));
    }
    for (const SqlRow &r : c.query(QStringLiteral(
             "SELECT name, unit, IFNULL(hsn_code, '') FROM items WHERE deleted_at IS NULL "
             "ORDER BY name"))) {
        const QString unit = textAt(r, 1).isEmpty() ? QStringLiteral("pcs") : textAt(r, 1);
        b.unit(unit);
        b.model.stockItems.push_back({textAt(r, 0), unit, textAt(r, 2)});
    }
    const auto partyLedger = [&b](const Gstr1Invoice &invoice, bool customer) {
        if (!invoice.partyId || invoice.partyName.isEmpty()) {
            b.ledger(kCash, QStringLiteral("Cash-in-Hand"));
            return kCash;
        }
        // A party deleted since still needs its master.
        b.ledger(invoice.partyName,
                 customer ? QStringLiteral("Sundry Debtors") : QStringLiteral("Sundry Creditors"),
                 true, invoice.partyGstin.value_or(QString()));
        return invoice.partyName;
    };
    const std::vector<Gstr1Invoice> sales = gstr1Invoices(c, fromMillis, toMillis);
    const std::vector<Gstr1Invoice> purchases = gstInvoicesOfTypes(
        c, fromMillis, toMillis, {QStringLiteral("purchase"), QStringLiteral("purchase_return")});
    if (!sales.empty())
        b.ledger(kSales, QStringLiteral("Sales Accounts"));
    if (!purchases.empty())
        b.ledger(kPurchase, QStringLiteral("Purchase Accounts"));
    for (const Gstr1Invoice &invoice : sales)
        b.bill(invoice, true, partyLedger(invoice, true));
    for (const Gstr1Invoice &invoice : purchases)
        b.bill(invoice, false, partyLedger(invoice, false));

    for (const SqlRow &r :
         c.query(QStringLiteral("SELECT e.expense_date, IFNULL(ec.name, 'Uncategorised'), "
                                "e.amount_paise, e.itc_claimed, IFNULL(e.gst_paise, 0), "
                                "IFNULL(e.gst_rate_bps, 0), e.payment_method FROM expenses e "
                                "LEFT JOIN expense_categories ec ON ec.id = e.category_id "
                                "WHERE e.deleted_at IS NULL AND e.kind = 'expense' "
                                "AND e.expense_date >= ? AND e.expense_date < ? "
                                "ORDER BY e.expense_date, e.id"),
                 {fromMillis, toMillis})) {
        TallyVoucher voucher;
        voucher.date = intAt(r, 0);
        voucher.number = QStringLiteral("EXP") + formatTallyDate(voucher.date);
        voucher.voucherType = QStringLiteral("Payment");
        const QString category = textAt(r, 1);
        const std::int64_t amount = intAt(r, 2);
        const std::int64_t gst = intAt(r, 3) != 0 ? intAt(r, 4) : 0;
        const std::int64_t rateBps = intAt(r, 5);
        b.ledger(category, QStringLiteral("Indirect Expenses"));
        Builder::entry(voucher, category, -(amount - gst));
        if (gst != 0) {
            const std::int64_t half = gst / 2;
            Builder::entry(voucher, b.taxLedger(false, "CGST", "Central Tax", rateBps / 2), -half);
            Builder::entry(voucher, b.taxLedger(false, "SGST", "State Tax", rateBps / 2),
                           -(gst - half));
        }
        const QString paidFrom = tallyPaymentLedger(textAt(r, 6));
        b.ledger(paidFrom, paidFrom == kCash ? QStringLiteral("Cash-in-Hand")
                                             : QStringLiteral("Bank Accounts"));
        Builder::entry(voucher, paidFrom, amount);
        b.model.vouchers.push_back(std::move(voucher));
    }
    return std::move(b.model);
}

QString tallyExportXml(const TallyExport &model)
{
    QString out;
    out.reserve(qsizetype(model.vouchers.size()) * 900 + 4096);
    out += QStringLiteral("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>"
                          "<BODY><IMPORTDATA><REQUESTDESC><REPORTNAME>All Masters</REPORTNAME>"
                          "</REQUESTDESC><REQUESTDATA>");
    const QString open = QStringLiteral("<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">");
    const QString close = QStringLiteral("</TALLYMESSAGE>");
    for (const QString &unit : model.units) {
        out += open + QStringLiteral("<UNIT NAME=\"") + tallyEscape(unit) +
               QStringLiteral("\" ACTION=\"Create\">");
        writeElement(out, "NAME", unit);
        out += QStringLiteral("<ISSIMPLEUNIT>Yes</ISSIMPLEUNIT></UNIT>") + close;
    }
    for (const TallyLedger &l : model.ledgers) {
        out += open + QStringLiteral("<LEDGER NAME=\"") + tallyEscape(l.name) +
               QStringLiteral("\" ACTION=\"Create\">");
        writeElement(out, "NAME", l.name);
        writeElement(out, "PARENT", l.parent);
        if (l.isParty) {
            if (!l.gstin.isEmpty())
                writeElement(out, "PARTYGSTIN", l.gstin);
            writeElement(out, "GSTREGISTRATIONTYPE",
                         l.gstin.isEmpty() ? QStringLiteral("Unregistered")
                                           : QStringLiteral("Regular"));
        }
        if (!l.dutyHead.isEmpty()) {
            out += QStringLiteral("<TAXTYPE>GST</TAXTYPE>");
            writeElement(out, "GSTDUTYHEAD", l.dutyHead);
        }
        out += QStringLiteral("</LEDGER>") + close;
    }
    for (const TallyStockItem &item : model.stockItems) {
        out += open + QStringLiteral("<STOCKITEM NAME=\"") + tallyEscape(item.name) +
               QStringLiteral("\" ACTION=\"Create\">");
        writeElement(out, "NAME", item.name);
        writeElement(out, "BASEUNITS", item.unit);
        if (!item.hsnCode.isEmpty()) {
            out += QStringLiteral("<GSTDETAILS.LIST><APPLICABLEFROM>20170701</APPLICABLEFROM>");
            writeElement(out, "HSNCODE", item.hsnCode);
            out += QStringLiteral("</GSTDETAILS.LIST>");
        }
        out += QStringLiteral("</STOCKITEM>") + close;
    }
    for (const TallyVoucher &v : model.vouchers) {
        out += open;
        writeVoucher(out, v);
        out += close;
    }
    out += QStringLiteral("</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>");
    return out;
}

QFuture<std::optional<ReportFile>> exportTallyXml(AppDatabase &db, const ReportTable &table,
                                                  const ReportFilters &)
{
    const std::optional<GstSummaryPeriod> period = gstSummaryPeriodOf(table);
    if (!period)
        return QtFuture::makeReadyFuture(std::optional<ReportFile>());
    const GstSummaryPeriod p = *period;
    return db.read([p](Connection &c) {
        const QString name = QStringLiteral("Tarsin_Tally_") + formatTallyDate(p.fromMillis) +
                             QStringLiteral("_to_") + formatTallyDate(p.toMillis) +
                             QStringLiteral(".xml");
        return std::optional<ReportFile>(ReportFile{
            name, tallyExportXml(buildTallyExport(c, p.fromMillis, p.toMillis)).toUtf8()});
    });
}

} // namespace tarsin
