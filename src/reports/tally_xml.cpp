/*
 * Writes a period's bills and expenses as an XML file for Tally to import, with the ledgers, units
 * and stock items they name. TallyWriter settles the names first, then writes the vouchers aside,
 * because writing them is what registers many of the ledgers, and only then puts the masters into
 * the output with the vouchers after them. Amounts are whole paise with credits positive and
 * debits negative, and a bill's entries add up to zero. exportTallyXml hands back a function that
 * does this work later, when the file is being saved.
 */
#include "reports/tally_xml.h"

#include "database/app_database.h"
#include "database/connection.h"
#include "database/sql_cursor.h"
#include "reports/gst_queries.h"
#include "reports/gst_reports.h"
#include "reports/gstr1_json.h"
#include "shared/ist_date.h"
#include "shared/user_facing_error.h"
#include "shared/validators.h"

#include <QBuffer>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tarsin {

namespace {

// The fixed ledger names are reserved in readNames before anything else claims one, so no party or
// category can be given them. A fixed name added here has to be reserved there too.
const QString kCash = QStringLiteral("Cash");
const QString kBank = QStringLiteral("Bank");
const QString kRoundOff = QStringLiteral("Round Off");
const QString kSales = QStringLiteral("Sales A/c");
const QString kPurchase = QStringLiteral("Purchase A/c");
const QString kUncategorised = QStringLiteral("Uncategorised");
// writeVoucher also has these words typed into its OBJVIEW attribute; the two belong together.
const QString kView = QStringLiteral("Accounting Voucher View");
const QString kDebtors = QStringLiteral("Sundry Debtors");
const QString kCreditors = QStringLiteral("Sundry Creditors");

// Output goes out in pieces of 64 KiB, and a scratch file is read back in pieces of the same size.
constexpr std::size_t kChunkBytes = 1 << 16;
// Vouchers stay in memory up to this much; a longer period's go to a scratch file.
constexpr std::size_t kVouchersInMemory = std::size_t(16) << 20;

// A rate in thousandths of a percent: whole, else two decimals as the ledgers always had,
// else the three a half of 0.25 % needs.
QString rateTextTallyXml(std::int64_t milliPercent)
{
    // 9000 gives "9", 2500 gives "2.50" and 125 gives "0.125". The text becomes part of a ledger's
    // name, so another format would make other ledgers.
    const std::int64_t whole = milliPercent / 1000;
    const std::int64_t fraction = milliPercent % 1000;
    if (fraction == 0)
        return QString::number(whole);
    if (fraction % 10 == 0)
        return QStringLiteral("%1.%2").arg(whole).arg(fraction / 10, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1.%2").arg(whole).arg(fraction, 3, 10, QLatin1Char('0'));
}

// "-12.50": the amount in rupees with its paise, written straight into the buffer.
void appendAmount(std::string &out, std::int64_t paise)
{
    // Filled from the end backwards. The longest 64-bit amount takes 21 characters: a sign, 17
    // digits of rupees, the point and two digits of paise.
    char text[32];
    char *end = text + sizeof text;
    char *p = end;
    // The magnitude as unsigned, so the most negative amount has one too.
    std::uint64_t magnitude = paise < 0 ? 0 - std::uint64_t(paise) : std::uint64_t(paise);
    *--p = char('0' + magnitude % 10);
    *--p = char('0' + magnitude / 10 % 10);
    *--p = '.';
    magnitude /= 100;
    // Runs at least once, so an amount below a rupee keeps its zero: -5 paise gives "-0.05".
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (paise < 0)
        *--p = '-';
    out.append(p, std::size_t(end - p));
}

// Tab, line feed and carriage return are the three characters below the blank that XML 1.0 allows.
bool isXmlControl(char32_t c)
{
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}

// Appends the text as escaped UTF-8, without the control characters XML 1.0 forbids (one
// of them makes Tally refuse the whole file). ASCII goes across character by character; a run
// of other characters is encoded whole, so a pair of surrogates is never split.
void appendEscaped(std::string &out, QStringView text)
{
    const QChar *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = data[i].unicode();
        if (c >= 0x80) {
            qsizetype end = i + 1;
            while (end < size && data[end].unicode() >= 0x80)
                ++end;
            const QByteArray utf8 = text.sliced(i, end - i).toUtf8();
            out.append(utf8.constData(), std::size_t(utf8.size()));
            i = end;
            continue;
        }
        switch (c) {
        case u'&':
            out.append("&amp;", 5);
            break;
        case u'<':
            out.append("&lt;", 4);
            break;
        case u'>':
            out.append("&gt;", 4);
            break;
        case u'"':
            out.append("&quot;", 6);
            break;
        case u'\'':
            out.append("&apos;", 6);
            break;
        default:
            // Dropped without a replacement, so the characters on either side of it close up.
            if (!isXmlControl(c))
                out.push_back(char(c));
            break;
        }
        ++i;
    }
}

// The name a ledger is known by: what XML keeps of it, without the blanks Tally trims.
QString ledgerText(const QString &name)
{
    // Most names are clean already: share them rather than copy them a character at a time.
    const bool hasControl =
        std::any_of(name.cbegin(), name.cend(), [](QChar c) { return isXmlControl(c.unicode()); });
    if (!hasControl)
        return name.trimmed();
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        if (!isXmlControl(c.unicode()))
            clean += c;
    }
    // Trimmed after the controls are gone, so blanks that stood behind one at either end go too.
    return clean.trimmed();
}

// True for "output cgst @9%" in any case and whatever follows the "@"; "Input tax" does not match.
// The beginnings listed here must cover those tallyTaxLedgerName makes.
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

// Names as Tally compares them (without regard to case or surrounding blanks), each given
// out once. A name that looks like one of the program's own tax ledgers is first put after its
// kind, so nothing named by the user can pass for one; a taken name then takes the
// alternative (the GSTIN), else a running "(2)", "(3)" resumed where the last search of that
// name stopped, so every claim ends within as many steps as names were given out.
class LedgerNames final
{
public:
    // Stock items switch the guard off: they are no ledgers, so an item may keep a name that looks
    // like a tax ledger's.
    explicit LedgerNames(bool guardsTaxLedgers = true)
        : m_guardsTaxLedgers(guardsTaxLedgers)
    {
    }

    // Folds the case but does not clean the name, so it has to be clean already, as the fixed
    // names are.
    void reserve(const QString &name) { m_taken.insert(name.toCaseFolded()); }

    // The second "Star Traders" becomes "Star Traders (its GSTIN)" if it has one; the next without
    // one becomes "Star Traders (2)". What is returned depends on the order of the calls, so the
    // callers go by id or name to get the same result each time.
    QString claim(const QString &wanted, const QString &alternative = {},
                  const QString &kind = QStringLiteral("Ledger"))
    {
        QString name = ledgerText(wanted);
        if (name.isEmpty())
            name = QStringLiteral("Unnamed");
        // Once the kind stands in front, the name no longer begins like a tax ledger: "Supplier -
        // Input IGST @18%".
        if (m_guardsTaxLedgers && looksLikeTaxLedger(name))
            name = kind + QStringLiteral(" - ") + name;
        QString folded = name.toCaseFolded();
        if (m_taken.contains(folded)) {
            const QString other =
                alternative.isEmpty()
                    ? QString()
                    : name + QStringLiteral(" (") + ledgerText(alternative) + QLatin1Char(')');
            // The alternative gets one try; if that name is taken as well, the numbers below
            // decide.
            if (!other.isEmpty() && !m_taken.contains(other.toCaseFolded())) {
                name = other;
            } else {
                // Kept under the folded base name. A new entry is 0, which the loop lifts to 2,
                // the first number given out.
                int &next = m_nextNumber[folded];
                for (int n = std::max(next, 2);; ++n) {
                    const QString numbered = name + QStringLiteral(" (%1)").arg(n);
                    // Still tested, since somebody may have typed "Star Traders (2)" as a name
                    // outright.
                    if (!m_taken.contains(numbered.toCaseFolded())) {
                        next = n + 1;
                        name = numbered;
                        break;
                    }
                }
            }
            // Folded again, because the name that was finally chosen is the one to mark as taken.
            folded = name.toCaseFolded();
        }
        m_taken.insert(std::move(folded));
        return name;
    }

private:
    bool m_guardsTaxLedgers = true;
    QSet<QString> m_taken;
    QHash<QString, int> m_nextNumber;
};

// Voucher numbers as they stand, each given out once: a number met again takes "-2", "-3".
class VoucherNumbers final
{
public:
    // Compares numbers exactly, case and blanks included, unlike LedgerNames. One object serves
    // sales, purchases and expenses, so a purchase "12" after a sale "12" becomes "12-2".
    QString claim(const QString &number)
    {
        if (!m_taken.contains(number)) {
            m_taken.insert(number);
            return number;
        }
        int &next = m_nextNumber[number];
        for (int n = std::max(next, 2);; ++n) {
            QString numbered = number + QStringLiteral("-%1").arg(n);
            // "12-2" may itself be the number of an earlier bill; the search then goes on to
            // "12-3".
            if (!m_taken.contains(numbered)) {
                next = n + 1;
                m_taken.insert(numbered);
                return numbered;
            }
        }
    }

private:
    QSet<QString> m_taken;
    QHash<QString, int> m_nextNumber;
};

void writeAll(QIODevice &device, const char *data, std::size_t size)
{
    // A short write counts as a failure, so an incomplete file ends in an exception and not in
    // silence.
    if (device.write(data, qint64(size)) != qint64(size)) {
        throw UserFacingError(QStringLiteral("Could not write the Tally file: ") +
                              device.errorString());
    }
}

// Escaped XML written to a device in chunks; with no device yet, it is kept in memory until
// it outgrows `keepUpTo` and the device is asked for then.
class XmlOut final
{
public:
    explicit XmlOut(QIODevice &device)
        : m_device(&device)
    {
        // The room beyond a chunk takes the piece that crosses the limit, so the buffer seldom has
        // to grow.
        m_buffer.reserve(kChunkBytes + 4096);
    }
    // The overflow function is called at most once, when the held text reaches the limit. The
    // device it returns must outlive this object.
    XmlOut(std::size_t keepUpTo, std::function<QIODevice &()> overflow)
        : m_keepUpTo(keepUpTo)
        , m_overflow(std::move(overflow))
    {
        // Room that is never written costs no memory; what is held is never copied to grow.
        m_buffer.reserve(keepUpTo + kChunkBytes);
    }

    // For markup and for text that is escaped already; nothing is checked or escaped here.
    void raw(std::string_view bytes)
    {
        m_buffer.append(bytes);
        spill();
    }
    // Escaped but without a tag around it, as the attribute values need.
    void text(QStringView value)
    {
        appendEscaped(m_buffer, value);
        spill();
    }
    void element(std::string_view tag, QStringView value)
    {
        open(tag);
        appendEscaped(m_buffer, value);
        close(tag);
    }
    // A value that is escaped already (or needs no escaping).
    void element(std::string_view tag, std::string_view value)
    {
        open(tag);
        m_buffer.append(value);
        close(tag);
    }
    void amount(std::string_view tag, std::int64_t paise)
    {
        open(tag);
        appendAmount(m_buffer, paise);
        close(tag);
    }
    // Does nothing while the text is still held in memory. Nothing flushes on destruction, so the
    // owner must call this after the last piece or lose up to a chunk.
    void flush()
    {
        if (m_buffer.empty() || !m_device)
            return;
        writeAll(*m_device, m_buffer.data(), m_buffer.size());
        m_buffer.clear(); // keeps the room for the next chunk
    }
    // Whether everything is still held here rather than written to a device.
    bool inMemory() const { return !m_device; }
    // The whole text only while inMemory() is true; after that it is just the part not yet
    // written.
    const std::string &held() const { return m_buffer; }

private:
    void open(std::string_view tag)
    {
        m_buffer.push_back('<');
        m_buffer.append(tag);
        m_buffer.push_back('>');
    }
    void close(std::string_view tag)
    {
        m_buffer.append("</", 2);
        m_buffer.append(tag);
        m_buffer.push_back('>');
        spill();
    }
    // Once the limit is reached the device is asked for and stays in use, and what was held goes
    // out as soon as it fills a chunk. With a limit below 64 KiB the text can wait here a little
    // longer, until the next chunk or the final flush.
    void spill()
    {
        if (!m_device) {
            if (m_buffer.size() < m_keepUpTo)
                return;
            m_device = &m_overflow();
        }
        if (m_buffer.size() >= kChunkBytes)
            flush();
    }

    QIODevice *m_device = nullptr;
    std::size_t m_keepUpTo = 0;
    std::function<QIODevice &()> m_overflow;
    std::string m_buffer;
};

// One ledger master. Vouchers refer to it by its position in the list, and the escaped name is
// kept so that it is not worked out again for each entry.
struct Ledger
{
    QString name;
    QString parent;
    // Decides whether the GSTIN and the kind of registration are written.
    bool isParty = false;
    QString gstin;
    QString dutyHead;    // "Central Tax" and the like, for tax ledgers
    std::string escaped; // the name as the vouchers write it
};

// Stands for a ledger not registered yet, and in writeVoucher for a voucher that has no party.
constexpr std::size_t kNoLedger = std::size_t(-1);

struct StockItem
{
    QString name;
    QString unit;
    QString hsnCode;
};

// A party's ledger name, claimed whether or not the ledger is ever written. The index stays unset
// for a deleted party until a bill names it.
struct PartyMaster
{
    QString ledger;
    bool isCustomer = true;
    QString gstin;
    bool isLive = true;
    std::size_t index = kNoLedger; // in the masters, once registered
};

// Holds a position and not a pointer, because the list of ledgers may move in memory as it grows.
struct EntryTallyXml
{
    std::size_t ledger = kNoLedger;
    std::int64_t creditValue = 0; // credits positive, debits negative
};

// The heads of a bill's tax at one rate.
struct RateTaxes
{
    std::int64_t rateBps = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
};

// The entry of the rate in a list kept in ascending rate (a bill has a few rates).
template <class T> T &atRate(std::vector<T> &list, std::int64_t rateBps)
{
    // Finds the first entry whose rate is not below the one sought; if that is another rate, a new
    // entry goes in just before it. The reference returned lasts only until the next insertion in
    // the same list.
    auto it = std::lower_bound(list.begin(), list.end(), rateBps,
                               [](const T &t, std::int64_t rate) { return t.rateBps < rate; });
    if (it == list.end() || it->rateBps != rateBps) {
        it = list.insert(it, T{});
        it->rateBps = rateBps;
    }
    return *it;
}

// Apart from RateTaxes because a line has a cess rate of its own, and lines of one GST rate may
// differ in it.
struct RateCess
{
    std::int64_t rateBps = 0;
    std::int64_t cess = 0;
};

// The order matters: taxLedger uses these values as positions in its two lists of names.
enum class TaxHead { cgst, sgst, igst, cess };

constexpr const char *kMessageOpen = "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\">";
constexpr const char *kMessageClose = "</TALLYMESSAGE>";

// Meant for a single write(): names, numbers and ledgers pile up in the members and are not reset.
class TallyWriter final
{
public:
    TallyWriter(Connection &c, std::int64_t from, std::int64_t to, std::size_t vouchersInMemory)
        : m_c(c)
        , m_from(from)
        , m_to(to)
        , m_vouchersInMemory(vouchersInMemory)
    {
    }

    void write(QIODevice &out)
    {
        // Must come first, as the vouchers use the ledger names it settles.
        readNames();
        // The masters the vouchers name must come before them: the vouchers are held until the
        // masters are written, in memory or, for a long period, in a scratch file.
        QTemporaryFile scratch;
        // The scratch file is opened only when the vouchers outgrow the memory allowed, so a short
        // period never touches the disk for it. It is declared before the writer that refers to it
        // and so outlives it.
        XmlOut vouchers(m_vouchersInMemory, [&scratch]() -> QIODevice & {
            if (!scratch.open()) {
                throw UserFacingError(QStringLiteral("Could not write the Tally file: ") +
                                      scratch.errorString());
            }
            return scratch;
        });
        writeVouchers(vouchers);
        // Sends the last partial chunk to the scratch file; without one it does nothing.
        vouchers.flush();
        XmlOut xml(out);
        xml.raw("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>"
                "<BODY><IMPORTDATA><REQUESTDESC><REPORTNAME>All Masters</REPORTNAME>"
                "</REQUESTDESC><REQUESTDATA>");
        writeMasters(xml);
        // The vouchers below go to the device directly, so the masters still in the buffer have to
        // be written before them.
        xml.flush();
        if (vouchers.inMemory()) {
            writeAll(out, vouchers.held().data(), vouchers.held().size());
        } else {
            // Back to the start, then copied piece by piece, so a long period's vouchers are never
            // in memory as a whole.
            scratch.seek(0);
            QByteArray chunk;
            while (!(chunk = scratch.read(qint64(kChunkBytes))).isEmpty())
                writeAll(out, chunk.constData(), std::size_t(chunk.size()));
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
        // Reserved ahead of the claims below: a party called "cash" then finds the name taken and
        // gets its GSTIN or a number added.
        for (const QString &fixed : {kCash, kBank, kRoundOff, kSales, kPurchase, kUncategorised})
            m_names.reserve(fixed);
        // Categories of one name are one to the user, and share their ledger.
        QHash<QString, QString> categoryLedgers;
        forEachRow(m_c, QStringLiteral("SELECT id, name FROM expense_categories ORDER BY id"), {},
                   [this, &categoryLedgers](const SqlCursor &r) {
                       const QString folded = ledgerText(r.textAt(1)).toCaseFolded();
                       auto known = categoryLedgers.find(folded);
                       // "Rent" and "rent " fold to the same text and get one ledger, spelled as
                       // the category with the lower id has it.
                       if (known == categoryLedgers.end())
                           known = categoryLedgers.insert(
                               folded, m_names.claim(r.textAt(1), {}, QStringLiteral("Expense")));
                       m_categories.emplace(r.intAt(0), *known);
                   });
        std::vector<PartyMaster *> live;
        // Deleted parties are read too, as bills of the period may still name them. Going by id
        // gives the older party the plain name.
        forEachRow(m_c,
                   QStringLiteral("SELECT id, name, type, IFNULL(gstin, ''), deleted_at IS NULL "
                                  "FROM parties ORDER BY id"),
                   {}, [this](const SqlCursor &r) {
                       const QString gstin = r.textAt(3);
                       const QString type = r.textAt(2);
                       m_parties.emplace(
                           r.intAt(0),
                           PartyMaster{m_names.claim(r.textAt(1), gstin, partyKind(type)),
                                       type != QLatin1StringView("vendor"), gstin,
                                       r.intAt(4) != 0});
                   });
        // The addresses stay good while m_parties grows, because a std::map does not move its
        // elements.
        for (auto &[id, party] : m_parties) {
            if (party.isLive)
                live.push_back(&party);
        }
        // Sorted so the parties appear by name in the file; the names are unique by now, which
        // leaves just one order.
        std::sort(live.begin(), live.end(),
                  [](const PartyMaster *a, const PartyMaster *b) { return a->ledger < b->ledger; });
        // Live parties get a master even if no voucher names them; a deleted one waits for
        // partyLedger.
        for (PartyMaster *party : live) {
            party->index = ledger(party->ledger, party->isCustomer ? kDebtors : kCreditors, true,
                                  party->gstin);
        }
        forEachRow(m_c,
                   QStringLiteral("SELECT name, unit, IFNULL(hsn_code, '') FROM items "
                                  "WHERE deleted_at IS NULL ORDER BY name"),
                   {}, [this](const SqlCursor &r) {
                       const QString unit = tallyUnitName(r.textAt(1));
                       // Units that differ only in case get one master, under the first spelling
                       // met.
                       if (m_unitSet.insert(unit.toCaseFolded()).second)
                           m_units.push_back(unit);
                       // An HSN the portal would refuse is no HSN to Tally either.
                       const QString hsn = r.textAt(2).trimmed();
                       // Item names have their own set, so an item and a party may share a name.
                       m_items.push_back({m_stockNames.claim(r.textAt(0)), unit,
                                          isValidHsnCode(hsn) ? hsn : QString()});
                   });
    }

    // The ledger's place in the masters, registered there the first time it is named.
    std::size_t ledger(const QString &name, const QString &parent, bool isParty = false,
                       const QString &gstin = {}, const QString &dutyHead = {})
    {
        // The group, GSTIN and duty head count only at the first call for a name; later calls just
        // get the position.
        if (const auto it = m_ledgerIndex.constFind(name); it != m_ledgerIndex.cend())
            return *it;
        std::string escaped;
        appendEscaped(escaped, name);
        // The size before the ledger is added is the position it will have, so this line must stay
        // ahead of the next.
        m_ledgerIndex.insert(name, m_ledgers.size());
        m_ledgers.push_back({name, parent, isParty, gstin, dutyHead, std::move(escaped)});
        return m_ledgers.size() - 1;
    }

    // A fixed ledger, found once and then kept in `slot`.
    std::size_t fixedLedger(std::size_t &slot, const QString &name, const char *parent)
    {
        // The slot is filled at first use, so a fixed ledger that no voucher needs is left out of
        // the masters.
        if (slot == kNoLedger)
            slot = ledger(name, QString::fromUtf8(parent));
        return slot;
    }

    // One ledger for each direction, head and rate, made when an amount first needs it. A sale at
    // 1800 basis points gives "Output CGST @9%" for the central half and "Output IGST @18%" for
    // the integrated tax.
    std::size_t taxLedger(bool output, TaxHead head, std::int64_t rateBps)
    {
        const auto key = std::tuple{output, int(head), rateBps};
        if (const auto it = m_taxLedgers.find(key); it != m_taxLedgers.end())
            return it->second;
        static const char *const names[] = {"CGST", "SGST", "IGST", "Cess"};
        static const char *const dutyHeads[] = {"Central Tax", "State Tax", "Integrated Tax",
                                                "Cess"};
        // CGST and SGST each carry half of the GST rate; IGST and cess are named by their full
        // rate.
        const bool isHalf = head == TaxHead::cgst || head == TaxHead::sgst;
        const QString name =
            tallyTaxLedgerName(output, QString::fromUtf8(names[int(head)]), rateBps, isHalf);
        const std::size_t index = ledger(name, QStringLiteral("Duties & Taxes"), false, {},
                                         QString::fromUtf8(dutyHeads[int(head)]));
        m_taxLedgers.emplace(key, index);
        return index;
    }

    // Used as the prefix for a party whose name looks like a tax ledger. A type that is neither of
    // the two gets the neutral word.
    static QString partyKind(const QString &type)
    {
        if (type == QLatin1StringView("vendor"))
            return QStringLiteral("Supplier");
        if (type == QLatin1StringView("customer"))
            return QStringLiteral("Customer");
        return QStringLiteral("Party");
    }

    std::size_t partyLedger(const Gstr1Invoice &invoice, bool customer)
    {
        // A bill without a party is posted against cash.
        if (!invoice.partyId)
            return fixedLedger(m_cashLedger, kCash, "Cash-in-Hand");
        auto it = m_parties.find(*invoice.partyId);
        // The party is not in the table that readNames read, so the name and GSTIN on the bill are
        // used. The new entry is kept, and later bills with the same id find the same ledger.
        if (it == m_parties.end()) {
            const QString gstin = invoice.partyGstin.value_or(QString());
            it = m_parties
                     .emplace(*invoice.partyId,
                              PartyMaster{m_names.claim(invoice.partyName, gstin,
                                                        customer ? QStringLiteral("Customer")
                                                                 : QStringLiteral("Supplier")),
                                          customer, gstin, false})
                     .first;
        }
        PartyMaster &party = it->second;
        // A party deleted since still needs its master.
        if (party.index == kNoLedger)
            party.index = ledger(party.ledger, customer ? kDebtors : kCreditors, true, party.gstin);
        // A live party was registered under its own type, so a purchase from one that counts as a
        // customer still posts to its ledger among the debtors.
        return party.index;
    }

    // Leaves out zero amounts. A bill that comes to nothing in every entry therefore ends up with
    // an empty list and no voucher.
    static void entry(std::vector<EntryTallyXml> &entries, std::size_t ledger, std::int64_t credit)
    {
        if (credit != 0)
            entries.push_back({ledger, credit});
    }

    // YYYYMMDD of the IST date, worked out once per day.
    const std::string &dateText(std::int64_t utcMillis)
    {
        // A day in milliseconds; the offset below is the five and a half hours IST is ahead of
        // UTC.
        constexpr std::int64_t kDay = 86'400'000;
        constexpr std::int64_t kIstOffset = 19'800'000;
        const std::int64_t shifted = utcMillis + kIstOffset;
        // Division rounds towards zero, so a time before 1970 needs one less to land on its own
        // day: -1 ms gives day -1 and not 0.
        const std::int64_t day = shifted / kDay - (shifted % kDay < 0 ? 1 : 0);
        // The empty test covers the first call, as the starting value 0 is itself a real day.
        if (day != m_dateDay || m_dateText.empty()) {
            m_dateDay = day;
            m_dateText = formatTallyDate(utcMillis).toStdString();
        }
        // The reference shows another day's text once this is called for another day, so it must
        // be used before then.
        return m_dateText;
    }

    // The entries are written in the order given and are not checked here; the callers see to it
    // that they balance.
    void writeVoucher(XmlOut &xml, const std::string &date, QStringView number, const char *type,
                      std::size_t party, const std::vector<EntryTallyXml> &entries)
    {
        xml.raw(kMessageOpen);
        xml.raw("<VOUCHER VCHTYPE=\"");
        xml.raw(type);
        xml.raw("\" ACTION=\"Create\" OBJVIEW=\"Accounting Voucher View\">");
        xml.element("DATE", date);
        xml.element("VOUCHERTYPENAME", std::string_view(type));
        xml.element("VOUCHERNUMBER", number);
        // Payments for expenses come without a party and skip this element.
        if (party != kNoLedger && !m_ledgers[party].escaped.empty())
            xml.element("PARTYLEDGERNAME", m_ledgers[party].escaped);
        xml.element("PERSISTEDVIEW", m_view);
        for (const EntryTallyXml &e : entries) {
            xml.raw("<ALLLEDGERENTRIES.LIST>");
            xml.element("LEDGERNAME", m_ledgers[e.ledger].escaped);
            // Debits are the negative amounts and are marked as deemed positive; the mark and the
            // sign of the amount have to agree.
            xml.raw(e.creditValue < 0 ? "<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>"
                                      : "<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>");
            xml.amount("AMOUNT", e.creditValue);
            xml.raw("</ALLLEDGERENTRIES.LIST>");
        }
        xml.raw("</VOUCHER>");
        xml.raw(kMessageClose);
    }

    // A bill's voucher: the party, the sales or purchase ledger, one tax entry per head and
    // rate that carries an amount, and the round-off that makes the total.
    void bill(XmlOut &xml, const Gstr1Invoice &invoice, bool sales)
    {
        const std::size_t party = partyLedger(invoice, sales);
        // Sales and their returns post to the customer's side, purchases and theirs to the
        // supplier's; the voucher type follows from both facts.
        const char *type = sales ? (invoice.isReturn() ? "Credit Note" : "Sales")
                                 : (invoice.isReturn() ? "Debit Note" : "Purchase");
        std::vector<RateTaxes> &byRate = m_byRate;
        std::vector<RateCess> &cessByRate = m_cessByRate;
        // Clearing keeps the memory of the bill before, which spares an allocation for each bill.
        byRate.clear();
        cessByRate.clear();
        std::int64_t taxable = 0;
        std::int64_t parts = 0;
        for (const Gstr1Line &l : invoice.lines) {
            taxable += l.taxablePaise;
            RateTaxes &t = atRate(byRate, l.taxRateBps);
            t.cgst += l.cgstPaise;
            t.sgst += l.sgstPaise;
            t.igst += l.igstPaise;
            // Cess is added up under its own rate, not under the line's GST rate.
            atRate(cessByRate, l.cessRateBps).cess += l.cessPaise;
            // Everything the bill charges before rounding, which is compared with its total
            // further down.
            parts += l.taxablePaise + l.cgstPaise + l.sgstPaise + l.igstPaise + l.cessPaise;
        }
        // Charges share the rate entries with the lines, so freight at 18 % joins the goods at 18
        // % in one tax entry. They bring no cess.
        for (const Gstr1Charge &ch : invoice.charges) {
            taxable += ch.taxablePaise;
            RateTaxes &t = atRate(byRate, ch.taxRateBps);
            t.cgst += ch.cgstPaise;
            t.sgst += ch.sgstPaise;
            t.igst += ch.igstPaise;
            parts += ch.taxablePaise + ch.cgstPaise + ch.sgstPaise + ch.igstPaise;
        }
        const std::size_t accounts =
            sales ? fixedLedger(m_salesLedger, kSales, "Sales Accounts")
                  : fixedLedger(m_purchaseLedger, kPurchase, "Purchase Accounts");
        // Sales figures are credits and purchase figures debits; returns carry their own sign.
        const std::int64_t side = sales ? 1 : -1;
        // Input tax of a supplier without a GSTIN cannot be claimed: it stays in the cost.
        const bool claimsTax = sales || isValidGstin(invoice.partyGstin.value_or(QString()));
        std::vector<EntryTallyXml> &entries = m_entries;
        entries.clear();
        // Opposite in sign to the rest. For a sale with 10020 taxable, 251 CGST, 251 SGST and a
        // total of 10500, the party gets -10500, sales 10020, the taxes 251 each and the round-off
        // -22, which add up to zero.
        entry(entries, party, -side * invoice.totalPaise);
        if (claimsTax) {
            entry(entries, accounts, side * taxable);
            for (const RateTaxes &t : byRate) {
                // Tested before the call, although entry() drops zeros too, because taxLedger
                // would already have registered a ledger that nothing uses.
                if (t.cgst != 0)
                    entry(entries, taxLedger(sales, TaxHead::cgst, t.rateBps), side * t.cgst);
                if (t.sgst != 0)
                    entry(entries, taxLedger(sales, TaxHead::sgst, t.rateBps), side * t.sgst);
                if (t.igst != 0)
                    entry(entries, taxLedger(sales, TaxHead::igst, t.rateBps), side * t.igst);
            }
            for (const RateCess &c : cessByRate) {
                if (c.cess != 0)
                    entry(entries, taxLedger(sales, TaxHead::cess, c.rateBps), side * c.cess);
            }
        } else {
            // The whole bill before rounding goes to the purchase ledger: 10000 taxable with 900
            // and 900 of tax is a debit of 11800.
            entry(entries, accounts, side * parts);
        }
        // Works for both cases above, as what they post comes to the sum of the parts. It is
        // negative when the total was rounded down.
        const std::int64_t roundOff = invoice.totalPaise - parts;
        if (roundOff != 0)
            entry(entries, fixedLedger(m_roundOffLedger, kRoundOff, "Indirect Expenses"),
                  side * roundOff);
        // The number is claimed only for a bill that is written, so an empty one does not use it
        // up.
        if (!entries.empty())
            writeVoucher(xml, dateText(invoice.invoiceDate), m_numbers.claim(invoice.invoiceNumber),
                         type, party, entries);
    }

    // Sales go first, then purchases, then expenses. When numbers collide, the earlier group keeps
    // its number and the later one takes a suffix.
    void writeVouchers(XmlOut &xml)
    {
        forEachGstBill(m_c, m_from, m_to, {QStringLiteral("sales"), QStringLiteral("sales_return")},
                       [&](Gstr1Invoice &invoice) { bill(xml, invoice, true); });
        forEachGstBill(m_c, m_from, m_to,
                       {QStringLiteral("purchase"), QStringLiteral("purchase_return")},
                       [&](Gstr1Invoice &invoice) { bill(xml, invoice, false); });
        // Remembers each category's ledger, so its name is looked up once and not for each
        // expense.
        std::unordered_map<std::int64_t, std::size_t> categoryIndex;
        const QString companyState = companyStateCodeOf(m_c);
        // Reads expenses from the start of the period up to, but not including, its end, in order
        // of date and id, which also fixes their voucher numbers.
        forEachRow(
            m_c,
            QStringLiteral("SELECT expense_date, category_id, amount_paise, itc_claimed, "
                           "IFNULL(gst_rate_bps, 0), payment_method, vendor_gstin "
                           "FROM expenses WHERE deleted_at IS NULL AND kind = 'expense' "
                           "AND expense_date >= ? AND expense_date < ? "
                           "ORDER BY expense_date, id"),
            {m_from, m_to}, [&](const SqlCursor &r) {
                const std::int64_t date = r.intAt(0);
                const std::int64_t categoryId = r.intAt(1);
                auto known = categoryIndex.find(categoryId);
                // An id with no category behind it goes to the fixed ledger for uncategorised
                // expenses.
                if (known == categoryIndex.end()) {
                    const auto category = m_categories.find(categoryId);
                    const QString &name =
                        category == m_categories.end() ? kUncategorised : category->second;
                    known =
                        categoryIndex
                            .emplace(categoryId, ledger(name, QStringLiteral("Indirect Expenses")))
                            .first;
                }
                const std::size_t expenseLedger = known->second;
                const std::int64_t amount = r.intAt(2);
                const std::int64_t rateBps = r.intAt(4);
                // Split as a bill line is; without the vendor's GSTIN it is all cost.
                const GstHeadSplit heads = claimableExpenseTax(amount, r.intAt(3) != 0, rateBps,
                                                               r.optTextAt(6), companyState);
                std::vector<EntryTallyXml> entries;
                // The cost and the claimed tax are debits and the payment a credit: 11800 paid and
                // split into 10000, 900 and 900 gives -10000, -900, -900 and 11800.
                entry(entries, expenseLedger, -heads.taxablePaise);
                for (const auto &[head, paise] : {std::pair{TaxHead::cgst, heads.cgstPaise},
                                                  std::pair{TaxHead::sgst, heads.sgstPaise},
                                                  std::pair{TaxHead::igst, heads.igstPaise}}) {
                    // As in bill(), no tax ledger is registered for a head without an amount.
                    if (paise != 0)
                        entry(entries, taxLedger(false, head, rateBps), -paise);
                }
                // The payment method picks the ledger, and the ledger in turn decides the group it
                // is registered under.
                const QString paidFrom = tallyPaymentLedger(r.textAt(5));
                entry(entries,
                      ledger(paidFrom, paidFrom == kCash ? QStringLiteral("Cash-in-Hand")
                                                         : QStringLiteral("Bank Accounts")),
                      amount);
                const std::string &day = dateText(date);
                // Expenses get their number from the date, so the second one of a day takes "-2"
                // after it.
                const QString number =
                    m_numbers.claim(QStringLiteral("EXP") + QString::fromLatin1(day));
                writeVoucher(xml, day, number, "Payment", kNoLedger, entries);
            });
    }

    // Runs after the vouchers, when the list of ledgers is complete. Units come before the stock
    // items that refer to them.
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
        // In order of registration: the live parties by name, then the other ledgers as the
        // vouchers first needed them.
        for (const Ledger &l : m_ledgers) {
            xml.raw(kMessageOpen);
            xml.raw("<LEDGER NAME=\"");
            // Already escaped, so it goes in raw; escaping it again would turn "&amp;" into
            // "&amp;amp;".
            xml.raw(l.escaped);
            xml.raw("\" ACTION=\"Create\">");
            xml.element("NAME", l.escaped);
            xml.element("PARENT", l.parent);
            if (l.isParty) {
                if (!l.gstin.isEmpty())
                    xml.element("PARTYGSTIN", l.gstin);
                // A party counts as registered as soon as it has a GSTIN on record; the number is
                // not checked here.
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
            // An item whose code was missing or not valid has an empty one here, and is written
            // without GST details.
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
    std::size_t m_vouchersInMemory;
    LedgerNames m_names;
    LedgerNames m_stockNames{false};
    VoucherNumbers m_numbers;
    std::unordered_map<std::int64_t, QString> m_categories;
    // An ordered map because readNames keeps pointers to its elements while it sorts them.
    std::map<std::int64_t, PartyMaster> m_parties;
    // Only ever added to: entries, parties and m_ledgerIndex hold positions in it, so reordering
    // or removing would send amounts to the wrong ledger.
    std::vector<Ledger> m_ledgers;
    QHash<QString, std::size_t> m_ledgerIndex;
    std::map<std::tuple<bool, int, std::int64_t>, std::size_t> m_taxLedgers;
    std::size_t m_cashLedger = kNoLedger;
    std::size_t m_salesLedger = kNoLedger;
    std::size_t m_purchaseLedger = kNoLedger;
    std::size_t m_roundOffLedger = kNoLedger;
    // Converted once, as each voucher writes it.
    const std::string m_view = kView.toStdString();
    std::int64_t m_dateDay = 0;
    std::string m_dateText;
    // Scratch of the bill being written, kept so each bill reuses the room.
    std::vector<RateTaxes> m_byRate;
    std::vector<RateCess> m_cessByRate;
    std::vector<EntryTallyXml> m_entries;
    std::vector<QString> m_units;
    std::set<QString> m_unitSet;
    std::vector<StockItem> m_items;
};

} // namespace

// A blank unit counts as pieces. One that portalUnitCode recognises takes its code, while one that
// comes back as "OTH" keeps the user's own word, since several different units would otherwise
// merge into one.
QString tallyUnitName(const QString &unit)
{
    const QString word = unit.trimmed();
    if (word.isEmpty())
        return QStringLiteral("PCS");
    const QString code = portalUnitCode(word);
    return code == QLatin1StringView("OTH") ? word : code;
}

// Goes by the day in India: 20:00 UTC is already 01:30 of the next day there. Month and day are
// padded to two digits.
QString formatTallyDate(std::int64_t utcMillis)
{
    const IstDateTime d = istDateTimeFromMillis(utcMillis);
    return QStringLiteral("%1%2%3")
        .arg(d.year)
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

// The match is exact, and any method not in this list, an unknown one included, counts as cash.
QString tallyPaymentLedger(const QString &method)
{
    static const QStringList bank{QStringLiteral("bank"), QStringLiteral("cheque"),
                                  QStringLiteral("card"), QStringLiteral("upi")};
    return bank.contains(method) ? kBank : kCash;
}

QString tallyTaxLedgerName(bool output, const QString &head, std::int64_t gstRateBps,
                           bool isHalfRate)
{
    // A basis point is ten thousandths of a percent, so the full rate is multiplied by 10 and half
    // of it by 5: 1800 gives 18000 or 9000, and 25 halved gives 125, written "0.125".
    const std::int64_t milliPercent = isHalfRate ? gstRateBps * 5 : gstRateBps * 10;
    return (output ? QStringLiteral("Output ") : QStringLiteral("Input ")) + head +
           QStringLiteral(" @") + rateTextTallyXml(milliPercent) + QLatin1Char('%');
}

// Leaves out forbidden control characters as well as escaping the five special ones.
QString tallyEscape(const QString &text)
{
    std::string out;
    appendEscaped(out, text);
    return QString::fromStdString(out);
}

void writeTallyXml(Connection &c, std::int64_t fromMillis, std::int64_t toMillis, QIODevice &out)
{
    writeTallyXml(c, fromMillis, toMillis, out, kVouchersInMemory);
}

// The limit decides only where the vouchers wait, in memory or in a scratch file; the bytes
// written are the same.
void writeTallyXml(Connection &c, std::int64_t fromMillis, std::int64_t toMillis, QIODevice &out,
                   std::size_t vouchersInMemory)
{
    TallyWriter(c, fromMillis, toMillis, vouchersInMemory).write(out);
}

// Holds the whole file in memory, unlike the streamed export below.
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
    // A table without a period gives no file, which runExtraExport takes as a quiet end.
    if (!period)
        return QtFuture::makeReadyFuture(std::optional<ReportFile>());
    const GstSummaryPeriod p = *period;
    ReportFile file;
    file.fileName = QStringLiteral("Tarsin_Tally_") + formatTallyDate(p.fromMillis) +
                    QStringLiteral("_to_") + formatTallyDate(p.toMillis) + QStringLiteral(".xml");
    // Runs later, on the connection the saving task passes in, so it captures its own copy of the
    // period and nothing of the table.
    file.stream = [p](Connection &c, QIODevice &out) {
        writeTallyXml(c, p.fromMillis, p.toMillis, out);
    };
    return QtFuture::makeReadyFuture(std::optional<ReportFile>(std::move(file)));
}

} // namespace tarsin
