#include "reports/tally_xml.h"

#include "database/app_database.h"
#include "database/connection.h"
#include "database/sql_cursor.h"
#include "reports/gst_queries.h"
#include "reports/gst_reports.h"
#include "shared/ist_date.h"
#include "shared/user_facing_error.h"

#include <QBuffer>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace tarsin {

namespace {

const QString kCash = QStringLiteral("Cash");
const QString kBank = QStringLiteral("Bank");
const QString kRoundOff = QStringLiteral("Round Off");
const QString kSales = QStringLiteral("Sales A/c");
const QString kPurchase = QStringLiteral("Purchase A/c");
const QString kUncategorised = QStringLiteral("Uncategorised");
const QString kView = QStringLiteral("Accounting Voucher View");
const QString kDebtors = QStringLiteral("Sundry Debtors");
const QString kCreditors = QStringLiteral("Sundry Creditors");

constexpr qsizetype kChunkBytes = 1 << 16;

// A rate in thousandths of a percent: whole, else two decimals as the ledgers always had,
// else the three a half of 0.25 % needs.
QString rateText(std::int64_t milliPercent)
{
    const std::int64_t whole = milliPercent / 1000;
    const std::int64_t fraction = milliPercent % 1000;
    if (fraction == 0)
        return QString::number(whole);
    if (fraction % 10 == 0)
        return QStringLiteral("%1.%2").arg(whole).arg(fraction / 10, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1.%2").arg(whole).arg(fraction, 3, 10, QLatin1Char('0'));
}

QByteArray amountText(std::int64_t paise)
{
    const std::int64_t magnitude = std::abs(paise);
    QByteArray text = paise < 0 ? QByteArrayLiteral("-") : QByteArray();
    text += QByteArray::number(magnitude / 100);
    text += '.';
    text += char('0' + magnitude % 100 / 10);
    text += char('0' + magnitude % 10);
    return text;
}

bool isXmlControl(char32_t c)
{
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

// Appends the text as escaped UTF-8, without the control characters XML 1.0 forbids (one
// of them makes Tally refuse the whole file). UTF-8 continuation bytes are never below 0x80,
// so the bytes can be looked at one by one.
void appendEscaped(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const char *data = utf8.constData();
    qsizetype run = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        const char *entity = nullptr;
        switch (byte) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        default:
            if (!isXmlControl(byte))
                continue;
            break;
        }
        out.append(data + run, i - run);
        if (entity)
            out.append(entity);
        run = i + 1;
    }
    out.append(data + run, utf8.size() - run);
}

// The name a ledger is known by: what XML keeps of it, without the blanks Tally trims.
QString ledgerText(const QString &name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (!isXmlControl(c.unicode()))
            clean += c;
    }
    return clean.trimmed();
}

bool looksLikeTaxLedger(const QString &name)
{
    for (const char *direction : {"Output ", "Input "}) {
        if (!name.startsWith(QLatin1StringView(direction), Qt::CaseInsensitive))
            continue;
        const QStringView rest = QStringView(name).mid(qsizetype(qstrlen(direction)));
        for (const char *head : {"CGST @", "SGST @", "IGST @", "Cess @"}) {
            if (rest.startsWith(QLatin1StringView(head), Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

// Ledger names as Tally compares them (without regard to case), each given out once.
class LedgerNames final
{
public:
    void reserve(const QString &name) { m_taken.insert(name.toCaseFolded()); }

    // The wanted name when free, else the alternative (the name with the GSTIN), else the
    // name with a running "(2)", "(3)".
    QString claim(const QString &wanted, const QString &alternative = {})
    {
        QString name = ledgerText(wanted);
        if (name.isEmpty())
            name = QStringLiteral("Unnamed");
        if (!isFree(name)) {
            const QString other = alternative.isEmpty() ? QString()
                                                        : name + QStringLiteral(" (") +
                                                              alternative + QLatin1Char(')');
            if (!other.isEmpty() && isFree(other)) {
                name = other;
            } else {
                for (int n = 2;; ++n) {
                    const QString numbered = name + QStringLiteral(" (%1)").arg(n);
                    if (isFree(numbered)) {
                        name = numbered;
                        break;
                    }
                }
            }
        }
        reserve(name);
        return name;
    }

private:
    bool isFree(const QString &name) const
    {
        return !m_taken.contains(name.toCaseFolded()) && !looksLikeTaxLedger(name);
    }

    QSet<QString> m_taken;
};

// Escaped XML written to a device in chunks.
class XmlOut final
{
public:
    explicit XmlOut(QIODevice &device)
        : m_device(device)
    {
        m_buffer.reserve(kChunkBytes + 4096);
    }

    void raw(const char *text)
    {
        m_buffer.append(text);
        spill();
    }
    void raw(const QByteArray &bytes)
    {
        m_buffer.append(bytes);
        spill();
    }
    void text(const QString &value)
    {
        appendEscaped(m_buffer, value);
        spill();
    }
    void element(const char *tag, const QString &value)
    {
        open(tag);
        appendEscaped(m_buffer, value);
        close(tag);
    }
    void element(const char *tag, const QByteArray &value)
    {
        open(tag);
        m_buffer.append(value);
        close(tag);
    }
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        if (m_device.write(m_buffer) != m_buffer.size()) {
            throw UserFacingError(QStringLiteral("Could not write the Tally file: ") +
                                  m_device.errorString());
        }
        m_buffer.clear();
    }

private:
    void open(const char *tag)
    {
        m_buffer.append('<');
        m_buffer.append(tag);
        m_buffer.append('>');
    }
    void close(const char *tag)
    {
        m_buffer.append("</");
        m_buffer.append(tag);
        m_buffer.append('>');
        spill();
    }
    void spill()
    {
        if (m_buffer.size() >= kChunkBytes)
            flush();
    }

    QIODevice &m_device;
    QByteArray m_buffer;
};

struct Ledger
{
    QString name;
    QString parent;
    bool isParty = false;
    QString gstin;
    QString dutyHead; // "Central Tax" and the like, for tax ledgers
};

struct StockItem
{
    QString name;
    QString unit;
    QString hsnCode;
};

struct PartyMaster
{
    QString ledger;
    bool isCustomer = true;
    QString gstin;
    bool isLive = true;
};

struct Entry
{
    QString ledger;
    std::int64_t creditValue = 0; // credits positive, debits negative
};

constexpr const char *kMessageOpen = "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">";
constexpr const char *kMessageClose = "</TALLYMESSAGE>";

class TallyWriter final
{
public:
    TallyWriter(Connection &c, std::int64_t from, std::int64_t to)
        : m_c(c)
        , m_from(from)
        , m_to(to)
    {
    }

    void write(QIODevice &out)
    {
        readNames();
        // Vouchers go to a scratch file first: the masters they name must come before them.
        QTemporaryFile scratch;
        if (!scratch.open()) {
            throw UserFacingError(QStringLiteral("Could not write the Tally file: ") +
                                  scratch.errorString());
        }
        {
            XmlOut vouchers(scratch);
            writeVouchers(vouchers);
            vouchers.flush();
        }
        XmlOut xml(out);
        xml.raw("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>"
                "<BODY><IMPORTDATA><REQUESTDESC><REPORTNAME>All Masters</REPORTNAME>"
                "</REQUESTDESC><REQUESTDATA>");
        writeMasters(xml);
        xml.flush();
        scratch.seek(0);
        QByteArray chunk;
        while (!(chunk = scratch.read(kChunkBytes)).isEmpty()) {
            if (out.write(chunk) != chunk.size()) {
                throw UserFacingError(QStringLiteral("Could not write the Tally file: ") +
                                      out.errorString());
            }
        }
        xml.raw("</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>");
        xml.flush();
    }

private:
    // Every ledger name is settled before any voucher: the fixed ledgers first, then the
    // expense categories and the parties by id, so a party called "Cash" or like a category
    // gets a name of its own, and two parties of one name two ledgers.
    void readNames()
    {
        for (const QString &fixed : {kCash, kBank, kRoundOff, kSales, kPurchase, kUncategorised})
            m_names.reserve(fixed);
        // Categories of one name are one to the user, and share their ledger.
        QHash<QString, QString> categoryLedgers;
        forEachRow(m_c, QStringLiteral("SELECT id, name FROM expense_categories ORDER BY id"), {},
                   [this, &categoryLedgers](const SqlCursor &r) {
                       const QString folded = ledgerText(r.textAt(1)).toCaseFolded();
                       auto known = categoryLedgers.find(folded);
                       if (known == categoryLedgers.end())
                           known = categoryLedgers.insert(folded, m_names.claim(r.textAt(1)));
                       m_categories.emplace(r.intAt(0), *known);
                   });
        std::vector<const PartyMaster *> live;
        forEachRow(m_c,
                   QStringLiteral("SELECT id, name, type, IFNULL(gstin, ''), deleted_at IS NULL "
                                  "FROM parties ORDER BY id"),
                   {}, [this](const SqlCursor &r) {
                       const QString gstin = r.textAt(3);
                       m_parties.emplace(r.intAt(0),
                                         PartyMaster{m_names.claim(r.textAt(1), gstin),
                                                     r.textAt(2) != QLatin1StringView("vendor"),
                                                     gstin, r.intAt(4) != 0});
                   });
        for (const auto &[id, party] : m_parties) {
            if (party.isLive)
                live.push_back(&party);
        }
        std::sort(live.begin(), live.end(),
                  [](const PartyMaster *a, const PartyMaster *b) { return a->ledger < b->ledger; });
        for (const PartyMaster *party : live)
            ledger(party->ledger, party->isCustomer ? kDebtors : kCreditors, true, party->gstin);
        forEachRow(m_c,
                   QStringLiteral("SELECT name, unit, IFNULL(hsn_code, '') FROM items "
                                  "WHERE deleted_at IS NULL ORDER BY name"),
                   {}, [this](const SqlCursor &r) {
                       QString unit = r.textAt(1);
                       if (unit.isEmpty())
                           unit = QStringLiteral("pcs");
                       if (m_unitSet.insert(unit.toCaseFolded()).second)
                           m_units.push_back(unit);
                       m_items.push_back({r.textAt(0), unit, r.textAt(2)});
                   });
    }

    void ledger(const QString &name, const QString &parent, bool isParty = false,
                const QString &gstin = {}, const QString &dutyHead = {})
    {
        if (m_ledgerIndex.contains(name))
            return;
        m_ledgerIndex.insert(name, m_ledgers.size());
        m_ledgers.push_back({name, parent, isParty, gstin, dutyHead});
    }

    QString taxLedger(bool output, const char *head, const char *dutyHead, std::int64_t rateBps,
                      bool isHalf)
    {
        const QString name = tallyTaxLedgerName(output, QString::fromUtf8(head), rateBps, isHalf);
        ledger(name, QStringLiteral("Duties & Taxes"), false, {}, QString::fromUtf8(dutyHead));
        return name;
    }

    QString partyLedger(const Gstr1Invoice &invoice, bool customer)
    {
        if (!invoice.partyId) {
            ledger(kCash, QStringLiteral("Cash-in-Hand"));
            return kCash;
        }
        auto it = m_parties.find(*invoice.partyId);
        if (it == m_parties.end()) {
            const QString gstin = invoice.partyGstin.value_or(QString());
            it = m_parties
                     .emplace(*invoice.partyId, PartyMaster{m_names.claim(invoice.partyName, gstin),
                                                            customer, gstin, false})
                     .first;
        }
        // A party deleted since still needs its master.
        ledger(it->second.ledger, customer ? kDebtors : kCreditors, true, it->second.gstin);
        return it->second.ledger;
    }

    static void entry(std::vector<Entry> &entries, const QString &ledger, std::int64_t credit)
    {
        if (credit != 0)
            entries.push_back({ledger, credit});
    }

    void writeVoucher(XmlOut &xml, std::int64_t date, const QString &number, const char *type,
                      const QString &party, const std::vector<Entry> &entries)
    {
        xml.raw(kMessageOpen);
        xml.raw("<VOUCHER VCHTYPE=\"");
        xml.raw(type);
        xml.raw("\" ACTION=\"Create\" OBJVIEW=\"Accounting Voucher View\">");
        xml.element("DATE", formatTallyDate(date));
        xml.element("VOUCHERTYPENAME", QString::fromUtf8(type));
        xml.element("VOUCHERNUMBER", number);
        if (!party.isEmpty())
            xml.element("PARTYLEDGERNAME", party);
        xml.element("PERSISTEDVIEW", kView);
        for (const Entry &e : entries) {
            xml.raw("<ALLLEDGERENTRIES.LIST>");
            xml.element("LEDGERNAME", e.ledger);
            xml.raw(e.creditValue < 0 ? "<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>"
                                      : "<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>");
            xml.element("AMOUNT", amountText(e.creditValue));
            xml.raw("</ALLLEDGERENTRIES.LIST>");
        }
        xml.raw("</VOUCHER>");
        xml.raw(kMessageClose);
    }

    // A bill's voucher: the party, the sales or purchase ledger, one tax entry per head and
    // rate that carries an amount, and the round-off that makes the total.
    void bill(XmlOut &xml, const Gstr1Invoice &invoice, bool sales)
    {
        const QString party = partyLedger(invoice, sales);
        const char *type = sales ? (invoice.isReturn() ? "Credit Note" : "Sales")
                                 : (invoice.isReturn() ? "Debit Note" : "Purchase");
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
        if (sales)
            ledger(kSales, QStringLiteral("Sales Accounts"));
        else
            ledger(kPurchase, QStringLiteral("Purchase Accounts"));
        // Sales figures are credits and purchase figures debits; returns carry their own sign.
        const std::int64_t side = sales ? 1 : -1;
        std::vector<Entry> entries;
        entry(entries, party, -side * invoice.totalPaise);
        entry(entries, sales ? kSales : kPurchase, side * taxable);
        for (const auto &[rateBps, t] : byRate) {
            if (t.cgst != 0)
                entry(entries, taxLedger(sales, "CGST", "Central Tax", rateBps, true),
                      side * t.cgst);
            if (t.sgst != 0)
                entry(entries, taxLedger(sales, "SGST", "State Tax", rateBps, true), side * t.sgst);
            if (t.igst != 0)
                entry(entries, taxLedger(sales, "IGST", "Integrated Tax", rateBps, false),
                      side * t.igst);
        }
        for (const auto &[rateBps, cess] : cessByRate) {
            if (cess != 0)
                entry(entries, taxLedger(sales, "Cess", "Cess", rateBps, false), side * cess);
        }
        const std::int64_t roundOff = invoice.totalPaise - parts;
        if (roundOff != 0) {
            ledger(kRoundOff, QStringLiteral("Indirect Expenses"));
            entry(entries, kRoundOff, side * roundOff);
        }
        if (!entries.empty())
            writeVoucher(xml, invoice.invoiceDate, invoice.invoiceNumber, type, party, entries);
    }

    void writeVouchers(XmlOut &xml)
    {
        forEachGstBill(m_c, m_from, m_to, {QStringLiteral("sales"), QStringLiteral("sales_return")},
                       [&](Gstr1Invoice &invoice) { bill(xml, invoice, true); });
        forEachGstBill(m_c, m_from, m_to,
                       {QStringLiteral("purchase"), QStringLiteral("purchase_return")},
                       [&](Gstr1Invoice &invoice) { bill(xml, invoice, false); });
        forEachRow(m_c,
                   QStringLiteral("SELECT expense_date, category_id, amount_paise, itc_claimed, "
                                  "IFNULL(gst_paise, 0), IFNULL(gst_rate_bps, 0), payment_method "
                                  "FROM expenses WHERE deleted_at IS NULL AND kind = 'expense' "
                                  "AND expense_date >= ? AND expense_date < ? "
                                  "ORDER BY expense_date, id"),
                   {m_from, m_to}, [&](const SqlCursor &r) {
                       const std::int64_t date = r.intAt(0);
                       const auto category = m_categories.find(r.intAt(1));
                       const QString expenseLedger =
                           category == m_categories.end() ? kUncategorised : category->second;
                       const std::int64_t amount = r.intAt(2);
                       const std::int64_t gst = r.intAt(3) != 0 ? r.intAt(4) : 0;
                       const std::int64_t rateBps = r.intAt(5);
                       ledger(expenseLedger, QStringLiteral("Indirect Expenses"));
                       std::vector<Entry> entries;
                       entry(entries, expenseLedger, -(amount - gst));
                       if (gst != 0) {
                           // An expense keeps only its whole input tax; the odd paisa, if any, is
                           // SGST.
                           const std::int64_t half = gst / 2;
                           entry(entries, taxLedger(false, "CGST", "Central Tax", rateBps, true),
                                 -half);
                           entry(entries, taxLedger(false, "SGST", "State Tax", rateBps, true),
                                 -(gst - half));
                       }
                       const QString paidFrom = tallyPaymentLedger(r.textAt(6));
                       ledger(paidFrom, paidFrom == kCash ? QStringLiteral("Cash-in-Hand")
                                                          : QStringLiteral("Bank Accounts"));
                       entry(entries, paidFrom, amount);
                       writeVoucher(xml, date, QStringLiteral("EXP") + formatTallyDate(date),
                                    "Payment", {}, entries);
                   });
    }

    void writeMasters(XmlOut &xml)
    {
        for (const QString &unit : m_units) {
            xml.raw(kMessageOpen);
            xml.raw("<UNIT NAME=\"");
            xml.text(unit);
            xml.raw("\" ACTION=\"Create\">");
            xml.element("NAME", unit);
            xml.raw("<ISSIMPLEUNIT>Yes</ISSIMPLEUNIT></UNIT>");
            xml.raw(kMessageClose);
        }
        for (const Ledger &l : m_ledgers) {
            xml.raw(kMessageOpen);
            xml.raw("<LEDGER NAME=\"");
            xml.text(l.name);
            xml.raw("\" ACTION=\"Create\">");
            xml.element("NAME", l.name);
            xml.element("PARENT", l.parent);
            if (l.isParty) {
                if (!l.gstin.isEmpty())
                    xml.element("PARTYGSTIN", l.gstin);
                xml.element("GSTREGISTRATIONTYPE", l.gstin.isEmpty()
                                                       ? QStringLiteral("Unregistered")
                                                       : QStringLiteral("Regular"));
            }
            if (!l.dutyHead.isEmpty()) {
                xml.raw("<TAXTYPE>GST</TAXTYPE>");
                xml.element("GSTDUTYHEAD", l.dutyHead);
            }
            xml.raw("</LEDGER>");
            xml.raw(kMessageClose);
        }
        for (const StockItem &item : m_items) {
            xml.raw(kMessageOpen);
            xml.raw("<STOCKITEM NAME=\"");
            xml.text(item.name);
            xml.raw("\" ACTION=\"Create\">");
            xml.element("NAME", item.name);
            xml.element("BASEUNITS", item.unit);
            if (!item.hsnCode.isEmpty()) {
                xml.raw("<GSTDETAILS.LIST><APPLICABLEFROM>20170701</APPLICABLEFROM>");
                xml.element("HSNCODE", item.hsnCode);
                xml.raw("</GSTDETAILS.LIST>");
            }
            xml.raw("</STOCKITEM>");
            xml.raw(kMessageClose);
        }
    }

    Connection &m_c;
    std::int64_t m_from;
    std::int64_t m_to;
    LedgerNames m_names;
    std::unordered_map<std::int64_t, QString> m_categories;
    std::map<std::int64_t, PartyMaster> m_parties;
    std::vector<Ledger> m_ledgers;
    QHash<QString, std::size_t> m_ledgerIndex;
    std::vector<QString> m_units;
    std::set<QString> m_unitSet;
    std::vector<StockItem> m_items;
};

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

QString tallyTaxLedgerName(bool output, const QString &head, std::int64_t gstRateBps,
                           bool isHalfRate)
{
    const std::int64_t milliPercent = isHalfRate ? gstRateBps * 5 : gstRateBps * 10;
    return (output ? QStringLiteral("Output ") : QStringLiteral("Input ")) + head +
           QStringLiteral(" @") + rateText(milliPercent) + QLatin1Char('%');
}

QString tallyEscape(const QString &text)
{
    QByteArray out;
    appendEscaped(out, text);
    return QString::fromUtf8(out);
}

void writeTallyXml(Connection &c, std::int64_t fromMillis, std::int64_t toMillis, QIODevice &out)
{
    TallyWriter(c, fromMillis, toMillis).write(out);
}

QByteArray tallyXml(Connection &c, std::int64_t fromMillis, std::int64_t toMillis)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeTallyXml(c, fromMillis, toMillis, buffer);
    return bytes;
}

QFuture<std::optional<ReportFile>> exportTallyXml(AppDatabase &, const ReportTable &table,
                                                  const ReportFilters &)
{
    const std::optional<GstSummaryPeriod> period = gstSummaryPeriodOf(table);
    if (!period)
        return QtFuture::makeReadyFuture(std::optional<ReportFile>());
    const GstSummaryPeriod p = *period;
    ReportFile file;
    file.fileName = QStringLiteral("Tarsin_Tally_") + formatTallyDate(p.fromMillis) +
                    QStringLiteral("_to_") + formatTallyDate(p.toMillis) + QStringLiteral(".xml");
    file.stream = [p](Connection &c, QIODevice &out) {
        writeTallyXml(c, p.fromMillis, p.toMillis, out);
    };
    return QtFuture::makeReadyFuture(std::optional<ReportFile>(std::move(file)));
}

} // namespace tarsin
