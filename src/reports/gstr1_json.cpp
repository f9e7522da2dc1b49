/*
 * Turns the snapshot carried by a GSTR-1 table into the JSON file for the GST portal. The export
 * checks the profile, the GSTIN and the calendar month first, then queues a build that shares
 * ownership of the snapshot and returns a future. The build refuses bills with unusable data, puts
 * each invoice in one section of the file while adding its lines to the HSN totals, and then
 * assembles and serialises the result. Amounts stay in integer paise until they are written. Bills
 * whose CGST and SGST differ are evened out on the way, and their count and tax difference come
 * back as a note on the file.
 */
#include "reports/gstr1_json.h"

#include "printing/pdf_build_job.h"
#include "reports/gst_reports.h"
#include "shared/gst_heads.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/user_facing_error.h"
#include "shared/validators.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

namespace tarsin {

namespace {

using Json = nlohmann::ordered_json;

// The last two digits are paise: 100'000'00 is 1,00,000 rupees and 250'000'00 is 2,50,000 rupees.
// The comparison is strict, so an unregistered inter-state bill of exactly the limit still counts
// as small.
constexpr std::int64_t kLargeInvoiceLimitPaise = 100'000'00;    // from August 2024
constexpr std::int64_t kOldLargeInvoiceLimitPaise = 250'000'00; // before
// The refusal text in buildGstr1Json spells out 16 on its own, so the two must change together.
constexpr qsizetype kMaxDocumentNumberLength = 16;
// 5,242,880 bytes. The message in gstr1FileBytes names 5 MB in words and has to follow any change
// here.
constexpr qsizetype kMaxFileBytes = 5 * 1024 * 1024; // the portal's limit for one upload
constexpr int kListedBills = 5;

const QString kRefusal = QStringLiteral("Cannot export GSTR-1 JSON: ");

// Paise to rupees as written in the file: 12345 becomes 123.45. Sums are made in integer paise
// before this call, so the rounding of doubles cannot build up over many lines.
double amount(std::int64_t paise)
{
    return std::round(double(paise)) / 100.0;
}

// Basis points to percent: 1800 becomes 18 and 25 becomes 0.25.
double rate(std::int64_t bps)
{
    return double(bps) / 100.0;
}

// Two decimals at most, rounded half away from zero once the quantities are summed.
double quantity(std::int64_t milli)
{
    // Integer division cuts toward zero, so 5 is added to the magnitude and the sign put back
    // afterwards: 1005 thousandths give 101 hundredths (1.01) and -1005 give -1.01. With the first
    // branch alone, -1005 would come to -100.
    const std::int64_t hundredths = milli >= 0 ? (milli + 5) / 10 : -((-milli + 5) / 10);
    return double(hundredths) / 100.0;
}

std::string text(const QString &value)
{
    return value.toStdString();
}

// "dd-mm-yyyy" of the IST date.
std::string dateText(std::int64_t millis)
{
    const IstDateTime d = istDateTimeFromMillis(millis);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04lld", d.day, d.month,
                  static_cast<long long>(d.year));
    return text;
}

// "INV/1, INV/2 and 3 more".
QString billList(const QStringList &numbers)
{
    // Seven bills are shown as the first five numbers and "and 2 more", which keeps a refusal
    // short however many bills it concerns.
    QStringList shown = numbers.mid(0, kListedBills);
    QString list = shown.join(QStringLiteral(", "));
    if (numbers.size() > kListedBills)
        list += QStringLiteral(" and %1 more").arg(numbers.size() - kListedBills);
    return list;
}

// Paise amounts at one rate: a single line or charge at first, then the sum of those that share
// the rate. It also accumulates b2cs buckets and HSN rows, where the rate is held beside it and
// its own rateBps is not read.
struct Entry
{
    std::int64_t rateBps = 0;
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t cess = 0;
};

// The lines, then the charges, of a bill; absolute for a credit note.
std::vector<Entry> entriesOf(const Gstr1Invoice &invoice)
{
    // The absolute value is taken of every amount separately, before grouping. The b2cs branch of
    // buildGstr1Json needs the signs to net notes against sales, so it collects its entries itself
    // instead of calling this.
    const bool absolute = invoice.isReturn();
    const auto m = [absolute](std::int64_t v) { return absolute ? std::abs(v) : v; };
    std::vector<Entry> entries;
    for (const Gstr1Line &l : invoice.lines) {
        entries.push_back({l.taxRateBps, m(l.taxablePaise), m(l.cgstPaise), m(l.sgstPaise),
                           m(l.igstPaise), m(l.cessPaise)});
    }
    // Charges follow the lines with a cess of zero, so a charge at a rate already seen joins that
    // rate's item, and a new rate adds an item after those of the lines.
    for (const Gstr1Charge &ch : invoice.charges) {
        entries.push_back({ch.taxRateBps, m(ch.taxablePaise), m(ch.cgstPaise), m(ch.sgstPaise),
                           m(ch.igstPaise), 0});
    }
    return entries;
}

// The entries grouped by rate in order of first appearance.
std::vector<Entry> rateGroups(const std::vector<Entry> &entries)
{
    std::vector<Entry> groups;
    for (const Entry &e : entries) {
        // A linear search keeps the order of first appearance, which a sorted map would lose:
        // rates 1800, 500, 1800 give two groups, 1800 then 500.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Entry &g) { return g.rateBps == e.rateBps; });
        if (it == groups.end()) {
            groups.push_back(e);
            continue;
        }
        it->taxable += e.taxable;
        it->cgst += e.cgst;
        it->sgst += e.sgst;
        it->igst += e.igst;
        it->cess += e.cess;
    }
    return groups;
}

// The CGST and SGST an intra-state item is written with. A bill saved before the heads were
// worked out on their own can hold unequal ones, which the offline tool refuses: such an item
// is written with each head half the rate on its taxable value, and the bill counted.
std::pair<std::int64_t, std::int64_t> intraHeads(const Entry &g, bool &repaired,
                                                 std::int64_t &difference)
{
    // IGST held on a bill that is now intra-state is shared between the two heads, the odd paisa
    // going to SGST, so no tax is lost. An IGST of 101 with no other tax gives 50 and 51, which
    // are unequal and take the path below.
    const std::int64_t cgst = g.cgst + g.igst / 2;
    const std::int64_t sgst = g.sgst + (g.igst - g.igst / 2);
    if (cgst == sgst)
        return {cgst, sgst};
    // With a taxable value of 10000 paise at 1800 bps, heads of 900 and 901 become 900 each and
    // the difference falls by 1. It is positive when the file shows more tax than the books. It
    // accumulates over calls, and repaired is set but never cleared here, so the caller resets it
    // for each bill.
    const std::int64_t half = halfRateTaxPaise(g.taxable, g.rateBps);
    repaired = true;
    difference += 2 * half - (cgst + sgst);
    return {half, half};
}

// "itms": one element per rate in order of first appearance. The tax heads follow the supply:
// CGST and SGST within the state, IGST across states.
Json itemList(const Gstr1Invoice &invoice, bool interState, bool &repaired,
              std::int64_t &difference)
{
    Json items = Json::array();
    int num = 0;
    // A note's items are written as absolute amounts; against the books they are negative.
    const std::int64_t before = difference;
    // Runs on leaving the function and flips only what this call added: if the difference stood at
    // 5 and the items raised it to 7, a note leaves it at 3. The value saved in before keeps the
    // share of earlier bills untouched.
    const auto signedDifference = qScopeGuard([&] {
        if (invoice.isReturn())
            difference = before - (difference - before);
    });
    for (const Entry &g : rateGroups(entriesOf(invoice))) {
        Json detail;
        detail["rt"] = rate(g.rateBps);
        detail["txval"] = amount(g.taxable);
        if (interState) {
            // The place of supply decides the head, not how the bill was saved: CGST and SGST
            // stored on an inter-state bill are written as IGST, leaving the total tax unchanged.
            detail["iamt"] = amount(g.igst + g.cgst + g.sgst);
        } else {
            const auto [cgst, sgst] = intraHeads(g, repaired, difference);
            detail["camt"] = amount(cgst);
            detail["samt"] = amount(sgst);
        }
        detail["csamt"] = amount(g.cess);
        items.push_back(Json{{"num", ++num}, {"itm_det", detail}});
    }
    return items;
}

// Running net of the small unregistered supplies that share a rate, a place of supply and a supply
// type. Each bucket becomes one b2cs row.
struct B2csBucket
{
    std::int64_t rateBps = 0;
    QString placeOfSupply;
    QString supplyType;
    Entry sums;
};

// Identifies one HSN row. The same code at two rates, or in two units, gives separate rows,
// because neither rates nor quantities could be merged meaningfully.
struct HsnKey
{
    QString hsn;
    std::int64_t rateBps = 0;
    QString uqc;
    bool operator<(const HsnKey &o) const
    {
        return std::tie(hsn, rateBps, uqc) < std::tie(o.hsn, o.rateBps, o.uqc);
    }
};

// Totals of one HSN row, net of credit notes; the quantity stays in thousandths until it is
// written, so it is rounded once.
struct HsnSums
{
    std::int64_t quantityMilli = 0;
    Entry sums;
};

// Rows come out in the map's order, by code, then rate, then unit, and are numbered from 1 in that
// order. A repeated export of the same bills therefore gives the same array.
Json hsnArray(const std::map<HsnKey, HsnSums> &rows)
{
    Json data = Json::array();
    int num = 0;
    for (const auto &[key, value] : rows) {
        const Entry &s = value.sums;
        Json row;
        row["num"] = ++num;
        row["hsn_sc"] = text(key.hsn);
        row["uqc"] = text(key.uqc);
        row["qty"] = quantity(value.quantityMilli);
        row["txval"] = amount(s.taxable);
        row["rt"] = rate(key.rateBps);
        // One row can gather intra-state and inter-state sales of the same code, so it may carry
        // CGST, SGST and IGST together.
        if (s.cgst != 0 || s.sgst != 0) {
            row["camt"] = amount(s.cgst);
            row["samt"] = amount(s.sgst);
        }
        // A row without any tax still gets an "iamt" of 0, so at least one tax head is present in
        // every row.
        if (s.igst != 0 || (s.cgst == 0 && s.sgst == 0))
            row["iamt"] = amount(s.igst);
        row["csamt"] = amount(s.cess);
        data.push_back(std::move(row));
    }
    return data;
}

// Year and month of an "MMyyyy" period as one number, for the dated portal rules.
int periodIndex(const QString &returnPeriod)
{
    // "082024" gives 2024 * 12 + 8 = 24296. Months stay in order across a year end: "122024" is
    // 24300 and "012025" is 24301. The month must be two digits, or both parts are cut in the
    // wrong place.
    return returnPeriod.mid(2).toInt() * 12 + returnPeriod.left(2).toInt();
}

// Throws for the first list that is not empty, so the order of the calls decides which problem the
// user hears about when bills have several.
void refuseWhenAny(const QStringList &bills, const QString &why)
{
    if (!bills.isEmpty())
        throw UserFacingError(kRefusal + why + billList(bills) + QLatin1Char('.'));
}

} // namespace

QString gstr1ReturnPeriod(const ReportFilters &filters)
{
    // The end of the range is exclusive. For April 2025 it is midnight of 1 May, and one
    // millisecond less falls on 30 April, giving "042025"; without the subtraction the period
    // would be a month late.
    const IstDateTime last = istDateTimeFromMillis(filters.range.toMillis - 1);
    return QStringLiteral("%1%2")
        .arg(last.month, 2, 10, QLatin1Char('0'))
        .arg(last.year, 4, 10, QLatin1Char('0'));
}

// Tests the shape only: fifteen characters in fixed places, capitals only. Nothing is trimmed or
// converted, so lower-case letters or surrounding spaces fail. Being static, the pattern is
// compiled once.
bool isValidGstin(const QString &gstin)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"));
    return pattern.match(gstin).hasMatch();
}

bool isValidStateCode(const QString &code)
{
    // toInt() alone would take "7" or "+7"; the length and digit checks insist on the
    // two-character form, so "07" passes and "7" does not.
    if (code.size() != 2 || !code.at(0).isDigit() || !code.at(1).isDigit())
        return false;
    const int value = code.toInt();
    return (value >= 1 && value <= 38) || value == 97;
}

// True only when the range runs from midnight of the first of a month to midnight of the first of
// the next, in IST. A part of a month, a quarter or a year fails.
bool isGstr1ReturnMonth(const ReportFilters &filters)
{
    const IstDateTime first = istDateTimeFromMillis(filters.range.fromMillis);
    if (istMidnightMillis(first.year, first.month, 1) != filters.range.fromMillis)
        return false;
    // December rolls over into January: a range from 1 December 2024 must end at 1 January 2025.
    const int nextYear = first.month == 12 ? first.year + 1 : first.year;
    const int nextMonth = first.month == 12 ? 1 : first.month + 1;
    return istMidnightMillis(nextYear, nextMonth, 1) == filters.range.toMillis;
}

// Maps the unit names shops type to the portal's codes. The table is built on the first call and
// reused after that.
QString portalUnitCode(const QString &unit)
{
    static const std::map<QString, QString> codes = [] {
        std::map<QString, QString> table;
        // Words must be added in lower case, since the lookup lowers the unit before searching.
        // emplace keeps the first entry, so a word listed under two codes would silently stay with
        // the earlier one.
        const auto add = [&table](const char *code, std::initializer_list<const char *> words) {
            for (const char *word : words)
                table.emplace(QString::fromUtf8(word), QString::fromUtf8(code));
        };
        add("PCS", {"pcs", "pc", "piece", "pieces"});
        add("NOS", {"nos", "no", "number", "numbers"});
        add("KGS", {"kg", "kgs", "kilogram", "kilograms"});
        add("GMS", {"g", "gm", "gms", "gram", "grams"});
        add("MTR", {"m", "mtr", "mtrs", "meter", "metre", "meters", "metres"});
        add("CMS", {"cm", "cms", "centimeter", "centimetre"});
        add("LTR", {"l", "ltr", "ltrs", "liter", "litre", "liters", "litres"});
        add("MLT", {"ml", "milliliter", "millilitre"});
        add("BOX", {"box", "bx", "boxes"});
        add("DOZ", {"dzn", "doz", "dozen", "dozens"});
        add("BTL", {"bottle", "bottles", "bot", "btl"});
        add("BAG", {"bag", "bags"});
        add("PRS", {"pair", "pairs", "prs"});
        add("SET", {"set", "sets"});
        add("ROL", {"roll", "rolls", "rls", "rol"});
        add("TON", {"ton", "tons", "tonne", "tonnes", "tne"});
        add("SQF", {"sqft", "sqf", "square feet"});
        add("SQM", {"sqm", "sqmt", "square meter", "square metre"});
        add("PAC", {"pack", "packs", "pac", "pkt", "packet"});
        add("UNT", {"unit", "units"});
        add("CTS", {"ct", "cts", "carat", "carats"});
        add("CTN", {"carton", "cartons", "ctn", "ctns"});
        add("BDL", {"bundle", "bundles", "bdl"});
        add("BUN", {"bunch", "bunches", "bun"});
        add("CAN", {"can", "cans"});
        add("DRM", {"drum", "drums", "drm"});
        add("GRS", {"gross", "grs"});
        add("QTL", {"quintal", "quintals", "qtl"});
        add("TBS", {"tablet", "tablets", "tab", "tabs", "tbs"});
        add("TUB", {"tube", "tubes", "tub"});
        add("KME", {"km", "kms", "kilometer", "kilometre"});
        add("KLR", {"kl", "kilolitre", "kiloliter"});
        add("CBM", {"cbm", "cubic meter", "cubic metre"});
        add("CCM", {"cc", "ccm", "cubic centimeter", "cubic centimetre"});
        add("YDS", {"yard", "yards", "yd", "yds"});
        add("BAL", {"bale", "bales", "bal"});
        add("BKL", {"bucket", "buckets", "bkl"});
        add("THD", {"thousand", "thousands", "thd"});
        return table;
    }();
    // " Kgs " is found as "kgs" and gives KGS. A unit that is not in the table, or an empty one,
    // becomes OTH instead of stopping the export.
    const auto it = codes.find(unit.trimmed().toLower());
    return it == codes.end() ? QStringLiteral("OTH") : it->second;
}

// Checks everything before writing anything, so a refusal, thrown as UserFacingError, leaves no
// partial result. returnPeriod must be "MMyyyy" as gstr1ReturnPeriod gives it, because the dated
// rules are read from it. equalHeads may be null, and is filled only when the build succeeds.
nlohmann::ordered_json buildGstr1Json(const std::vector<DocumentSeriesRow> &documents,
                                      const QString &returnPeriod, const QString &companyGstin,
                                      const std::vector<Gstr1Invoice> &invoices,
                                      const QString &companyStateCode, Gstr1EqualHeads *equalHeads)
{
    if (!isValidGstin(companyGstin)) {
        throw UserFacingError(kRefusal + QStringLiteral("the company GSTIN \"") + companyGstin +
                              QStringLiteral("\" is not a valid GSTIN."));
    }
    if (!isValidStateCode(companyStateCode)) {
        throw UserFacingError(kRefusal + QStringLiteral("the company state code \"") +
                              companyStateCode +
                              QStringLiteral("\" is not a state code the GST portal knows."));
    }
    // Offending bills are collected over all invoices first, so one message can name several
    // instead of failing at the first.
    QStringList longNumbers;
    QStringList badPlaces;
    QStringList badBuyers;
    QStringList badNumbers;
    QStringList withoutHsn;
    QStringList badHsn;
    for (const Gstr1Invoice &invoice : invoices) {
        if (invoice.invoiceNumber.size() > kMaxDocumentNumberLength)
            longNumbers << invoice.invoiceNumber;
        if (!hasOnlyDocumentNumberCharacters(invoice.invoiceNumber))
            badNumbers << invoice.invoiceNumber;
        // An absent or empty place of supply is accepted, since the bill then counts as supplied
        // in the company's own state.
        if (invoice.placeOfSupplyStateCode && !invoice.placeOfSupplyStateCode->isEmpty() &&
            !isValidStateCode(*invoice.placeOfSupplyStateCode))
            badPlaces << invoice.invoiceNumber;
        if (invoice.hasPartyGstin() && !isValidGstin(*invoice.partyGstin))
            badBuyers << invoice.invoiceNumber;
        // A bill with any line lacking a code is listed only here, even if another of its lines
        // has a malformed one; the second test sees only bills where every line has a code.
        if (std::any_of(invoice.lines.begin(), invoice.lines.end(),
                        [](const Gstr1Line &l) { return l.hsnCode.trimmed().isEmpty(); }))
            withoutHsn << invoice.invoiceNumber;
        else if (std::any_of(invoice.lines.begin(), invoice.lines.end(), [](const Gstr1Line &l) {
                     return !isValidHsnCode(l.hsnCode.trimmed());
                 }))
            badHsn << invoice.invoiceNumber;
    }
    refuseWhenAny(longNumbers,
                  QStringLiteral("bill numbers longer than 16 characters cannot be filed: "));
    refuseWhenAny(badPlaces, QStringLiteral("these bills have a place of supply that is not a "
                                            "state code: "));
    refuseWhenAny(badBuyers, QStringLiteral("these bills name a buyer GSTIN that is not valid: "));
    refuseWhenAny(badNumbers, QStringLiteral("bill numbers may hold only letters, digits, \"/\" "
                                             "and \"-\": "));
    refuseWhenAny(withoutHsn, QStringLiteral("these bills have lines without an HSN code: "));
    refuseWhenAny(badHsn, QStringLiteral("these bills have lines whose HSN code is not 4, 6 or 8 "
                                         "digits: "));

    // The two dated rules follow the return period, not the day of export, so an old month
    // exported again keeps the rules of its time. "072024" still uses the old limit and "082024"
    // the new one.
    const int period = periodIndex(returnPeriod);
    const std::int64_t largeLimit =
        period >= 2024 * 12 + 8 ? kLargeInvoiceLimitPaise : kOldLargeInvoiceLimitPaise;
    // From May 2025 on, HSN rows are split between registered and other buyers; before that they
    // form one list.
    const bool splitHsn = period >= 2025 * 12 + 5;

    Json b2b = Json::array();
    // The index maps hold the position of each buyer or place in its array, so bills that are far
    // apart in the input still land in the same group.
    std::map<QString, std::size_t> b2bIndex;
    Json b2cl = Json::array();
    std::map<QString, std::size_t> b2clIndex;
    Json cdnr = Json::array();
    std::map<QString, std::size_t> cdnrIndex;
    Json cdnur = Json::array();
    std::vector<B2csBucket> b2cs;
    std::map<HsnKey, HsnSums> hsnB2b;
    std::map<HsnKey, HsnSums> hsnB2c;

    // A few units recur on every line.
    QHash<QString, QString> unitCodes;
    // Caches by the unit as typed, so trimming, lowering and the table search run once per
    // distinct spelling.
    const auto unitCodeOf = [&unitCodes](const QString &unit) {
        auto it = unitCodes.constFind(unit);
        if (it == unitCodes.cend())
            it = unitCodes.insert(unit, portalUnitCode(unit));
        return *it;
    };
    // Finds or creates the group for a key and returns its inner list. The pointer is good only
    // until the outer array grows again, so use it at once, as the callers below do.
    const auto groupInto = [](Json &array, std::map<QString, std::size_t> &index,
                              const char *keyName, const QString &key, const char *listName) {
        // The array's size before the push is the position the new group will take. Positions are
        // stored rather than pointers because growth can move the elements.
        const auto [it, added] = index.try_emplace(key, array.size());
        if (added)
            array.push_back(Json{{keyName, text(key)}, {listName, Json::array()}});
        return &array[it->second][listName];
    };

    Gstr1EqualHeads repairs;
    // The limit of b2cl as it stood on a day (the original invoice's, for a credit note).
    const auto limitOn = [](std::int64_t millis) {
        const IstDateTime d = istDateTimeFromMillis(millis);
        return d.year * 12 + d.month >= 2024 * 12 + 8 ? kLargeInvoiceLimitPaise
                                                      : kOldLargeInvoiceLimitPaise;
    };
    for (const Gstr1Invoice &invoice : invoices) {
        // The bill's own place of supply wins and the company's state stands in when there is
        // none, which makes such a bill intra-state.
        const QString pos =
            invoice.placeOfSupplyStateCode && !invoice.placeOfSupplyStateCode->isEmpty()
                ? *invoice.placeOfSupplyStateCode
                : companyStateCode;
        const bool interState = pos != companyStateCode;
        const bool registered = invoice.hasPartyGstin();
        const bool isNote = invoice.isReturn();
        // A note amends a large invoice when the invoice it names was one, whatever its own
        // share of it.
        const bool large =
            interState && (std::abs(invoice.totalPaise) > largeLimit ||
                           (isNote && invoice.againstTotalPaise &&
                            std::abs(*invoice.againstTotalPaise) >
                                limitOn(invoice.againstDate.value_or(invoice.invoiceDate))));
        bool repaired = false;

        // The branches are tried in order and exclude each other: a buyer GSTIN comes first,
        // whatever the amount, then large inter-state bills and notes, and the rest is netted. A
        // note of 5,000 rupees against an unregistered inter-state invoice of 3,00,000 rupees is
        // large and goes to cdnur.
        if (registered && !isNote) {
            Json *list = groupInto(b2b, b2bIndex, "ctin", *invoice.partyGstin, "inv");
            list->push_back(
                Json{{"inum", text(invoice.invoiceNumber)},
                     {"idt", dateText(invoice.invoiceDate)},
                     {"val", amount(invoice.totalPaise)},
                     {"pos", text(pos)},
                     {"rchrg", "N"},
                     {"inv_typ", "R"},
                     {"itms", itemList(invoice, interState, repaired, repairs.differencePaise)}});
        } else if (registered) {
            Json *list = groupInto(cdnr, cdnrIndex, "ctin", *invoice.partyGstin, "nt");
            list->push_back(
                Json{{"ntty", "C"},
                     {"nt_num", text(invoice.invoiceNumber)},
                     {"nt_dt", dateText(invoice.invoiceDate)},
                     {"val", amount(std::abs(invoice.totalPaise))},
                     {"pos", text(pos)},
                     {"rchrg", "N"},
                     {"inv_typ", "R"},
                     {"itms", itemList(invoice, interState, repaired, repairs.differencePaise)}});
        } else if (large && !isNote) {
            // Grouped by place of supply, as these buyers have no GSTIN. Large implies
            // inter-state, so the items are always written with IGST.
            Json *list = groupInto(b2cl, b2clIndex, "pos", pos, "inv");
            list->push_back(
                Json{{"inum", text(invoice.invoiceNumber)},
                     {"idt", dateText(invoice.invoiceDate)},
                     {"val", amount(invoice.totalPaise)},
                     {"itms", itemList(invoice, true, repaired, repairs.differencePaise)}});
        } else if (large) {
            cdnur.push_back(
                Json{{"typ", "B2CL"},
                     {"ntty", "C"},
                     {"nt_num", text(invoice.invoiceNumber)},
                     {"nt_dt", dateText(invoice.invoiceDate)},
                     {"val", amount(std::abs(invoice.totalPaise))},
                     {"pos", text(pos)},
                     {"itms", itemList(invoice, true, repaired, repairs.differencePaise)}});
        } else {
            // Small unregistered sales and their credit notes, netted per place and rate.
            const QString supplyType =
                interState ? QStringLiteral("INTER") : QStringLiteral("INTRA");
            // Amounts keep their sign here, unlike in entriesOf, so a credit note lowers its
            // bucket and can take it below zero.
            std::vector<Entry> entries;
            for (const Gstr1Line &l : invoice.lines) {
                entries.push_back({l.taxRateBps, l.taxablePaise, l.cgstPaise, l.sgstPaise,
                                   l.igstPaise, l.cessPaise});
            }
            for (const Gstr1Charge &ch : invoice.charges) {
                entries.push_back(
                    {ch.taxRateBps, ch.taxablePaise, ch.cgstPaise, ch.sgstPaise, ch.igstPaise, 0});
            }
            for (Entry g : rateGroups(entries)) {
                if (!interState) {
                    // Heads are evened out per bill and rate before netting; once several bills
                    // were summed, unequal heads could cancel out and the affected bills could no
                    // longer be counted. The amounts are signed, so the difference needs no flip
                    // for notes.
                    const auto [cgst, sgst] = intraHeads(g, repaired, repairs.differencePaise);
                    g.cgst = cgst;
                    g.sgst = sgst;
                    // Its IGST is already inside the two heads returned by intraHeads; leaving it
                    // would count the tax twice when the bucket is written.
                    g.igst = 0;
                }
                auto it = std::find_if(b2cs.begin(), b2cs.end(), [&](const B2csBucket &b) {
                    return b.rateBps == g.rateBps && b.placeOfSupply == pos &&
                           b.supplyType == supplyType;
                });
                if (it == b2cs.end())
                    it = b2cs.insert(b2cs.end(), B2csBucket{g.rateBps, pos, supplyType, {}});
                it->sums.taxable += g.taxable;
                it->sums.cgst += g.cgst;
                it->sums.sgst += g.sgst;
                it->sums.igst += g.igst;
                it->sums.cess += g.cess;
            }
        }
        // Counts the bill once, however many of its rates were changed.
        if (repaired)
            ++repairs.bills;

        // For periods before the split hsnB2c collects every bill, registered or not, and is
        // written as the single list.
        std::map<HsnKey, HsnSums> &hsn = registered && splitHsn ? hsnB2b : hsnB2c;
        for (const Gstr1Line &l : invoice.lines) {
            const QString code = l.hsnCode.trimmed();
            // Codes beginning with 99 are treated as services: their unit is "NA" and their
            // quantity stays 0, so lines that differ only in unit share a row.
            const bool service = code.startsWith(QStringLiteral("99"));
            HsnSums &sums =
                hsn[{code, l.taxRateBps, service ? QStringLiteral("NA") : unitCodeOf(l.baseUnit)}];
            // The quantity is negated for a note, whereas the amounts below are added with the
            // sign they have.
            if (!service)
                sums.quantityMilli += isNote ? -l.baseQuantityMilli : l.baseQuantityMilli;
            sums.sums.taxable += l.taxablePaise;
            // An old bill's unequal heads are written equal here too, as in its items.
            const std::int64_t half = l.cgstPaise == l.sgstPaise
                                          ? l.cgstPaise
                                          : halfRateTaxPaise(l.taxablePaise, l.taxRateBps);
            sums.sums.cgst += l.cgstPaise == l.sgstPaise ? l.cgstPaise : half;
            sums.sums.sgst += l.cgstPaise == l.sgstPaise ? l.sgstPaise : half;
            sums.sums.igst += l.igstPaise;
            sums.sums.cess += l.cessPaise;
        }
    }

    // The JSON type keeps keys in the order they are added, so the order of these statements is
    // the order in the file. Sections with nothing in them are left out rather than written empty.
    Json file;
    file["gstin"] = text(companyGstin);
    file["fp"] = text(returnPeriod);
    file["version"] = "GST3.2.01";
    file["hash"] = "hash";
    if (!b2b.empty())
        file["b2b"] = std::move(b2b);
    if (!b2cl.empty())
        file["b2cl"] = std::move(b2cl);
    if (!b2cs.empty()) {
        Json rows = Json::array();
        for (const B2csBucket &b : b2cs) {
            Json row;
            row["sply_ty"] = text(b.supplyType);
            row["rt"] = rate(b.rateBps);
            row["typ"] = "OE";
            row["pos"] = text(b.placeOfSupply);
            row["txval"] = amount(b.sums.taxable);
            if (b.supplyType == QLatin1StringView("INTRA")) {
                row["camt"] = amount(b.sums.cgst + b.sums.igst / 2);
                row["samt"] = amount(b.sums.sgst + (b.sums.igst - b.sums.igst / 2));
            } else {
                // Inter-state buckets were summed with their heads as stored, so they are joined
                // into IGST only here, matching itemList.
                row["iamt"] = amount(b.sums.igst + b.sums.cgst + b.sums.sgst);
            }
            row["csamt"] = amount(b.sums.cess);
            rows.push_back(std::move(row));
        }
        file["b2cs"] = std::move(rows);
    }
    if (!cdnr.empty())
        file["cdnr"] = std::move(cdnr);
    if (!cdnur.empty())
        file["cdnur"] = std::move(cdnur);
    if (splitHsn && (!hsnB2b.empty() || !hsnB2c.empty())) {
        Json hsn = Json::object();
        if (!hsnB2b.empty())
            hsn["hsn_b2b"] = hsnArray(hsnB2b);
        if (!hsnB2c.empty())
            hsn["hsn_b2c"] = hsnArray(hsnB2c);
        file["hsn"] = std::move(hsn);
    } else if (!hsnB2c.empty()) {
        file["hsn"] = Json{{"data", hsnArray(hsnB2c)}};
    }
    Json details = Json::array();
    // Each tuple pairs a docType of the series rows with the number and name it is written under.
    // Rows of another docType match neither and are not written.
    for (const auto &[type, number, nature] :
         {std::tuple{"invoice", 1, "Invoices for outward supply"},
          std::tuple{"credit_note", 5, "Credit Note"}}) {
        Json docs = Json::array();
        for (const DocumentSeriesRow &row : documents) {
            if (row.docType != QLatin1StringView(type))
                continue;
            // Numbering restarts at 1 for each document type. A series of 20 numbers with 2
            // cancelled has a net issue of 18.
            docs.push_back(Json{{"num", int(docs.size()) + 1},
                                {"from", text(row.firstNumber)},
                                {"to", text(row.lastNumber)},
                                {"totnum", row.count},
                                {"cancel", row.cancelled},
                                {"net_issue", row.count - row.cancelled}});
        }
        if (!docs.empty())
            details.push_back(Json{{"doc_num", number}, {"doc_typ", nature}, {"docs", docs}});
    }
    if (!details.empty())
        file["doc_issue"] = Json{{"doc_det", std::move(details)}};
    if (equalHeads)
        *equalHeads = repairs;
    return file;
}

// Returns an empty string when no bill was changed, so the file then carries no note.
QString gstr1EqualHeadsNote(const Gstr1EqualHeads &equalHeads)
{
    if (equalHeads.bills == 0)
        return {};
    const std::int64_t diff = equalHeads.differencePaise;
    const QString bills = equalHeads.bills == 1 ? QStringLiteral("1 bill")
                                                : QStringLiteral("%1 bills").arg(equalHeads.bills);
    const QString amount = formatMoney(std::abs(diff));
    // Bills can be changed and still add up to the books, as when one gains a paisa and another
    // loses one; that case gets its own wording instead of an amount of zero. Otherwise the sign
    // picks "more" or "less" and the amount is shown without it.
    const QString against = diff == 0
                                ? QStringLiteral("the same tax as the books")
                                : amount + (diff > 0 ? QStringLiteral(" more tax than the books")
                                                     : QStringLiteral(" less tax than the books"));
    return bills +
           QStringLiteral(" saved with unequal CGST and SGST written with equal heads "
                          "(") +
           against + QLatin1Char(')');
}

QByteArray gstr1FileBytes(const nlohmann::ordered_json &file)
{
    // dump() without an indent writes the compact form, and the limit is checked against exactly
    // the bytes that are returned.
    const std::string bytes = file.dump();
    if (qsizetype(bytes.size()) > kMaxFileBytes) {
        throw UserFacingError(kRefusal +
                              QStringLiteral("the file would be %1 MB, over the portal's 5 MB "
                                             "limit for one upload; nothing was written.")
                                  .arg(double(bytes.size()) / (1024.0 * 1024.0), 0, 'f', 1));
    }
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Works from the snapshot in the table and leaves the database argument unused, so the file
// matches the figures on screen. The filters must be those of that run, because they supply the
// period while the snapshot supplies the bills. Refusals come back as a failed future, not as a
// direct throw.
QFuture<std::optional<ReportFile>> exportGstr1Json(AppDatabase &, const ReportTable &table,
                                                   const ReportFilters &filters)
{
    const Gstr1Snapshot *found = gstr1SnapshotOf(table);
    // A table without a snapshot, or a company without a profile, gives an empty result rather
    // than an error.
    if (!found || !found->hasProfile)
        return QtFuture::makeReadyFuture(std::optional<ReportFile>());
    const QString gstin = found->companyGstin.value_or(QString());
    if (gstin.isEmpty() || !found->gstEnabled) {
        return QtFuture::makeExceptionalFuture<std::optional<ReportFile>>(
            std::make_exception_ptr(UserFacingError(QStringLiteral(
                "Cannot export GSTR-1 JSON: GSTIN not configured or GST is disabled. Enable GST "
                "in your company profile."))));
    }
    if (!isValidGstin(gstin)) {
        // The GSTIN is part of the file name: only a real one may be.
        return QtFuture::makeExceptionalFuture<std::optional<ReportFile>>(std::make_exception_ptr(
            UserFacingError(kRefusal + QStringLiteral("the company GSTIN \"") + gstin +
                            QStringLiteral("\" is not a valid GSTIN."))));
    }
    // Checked before the build is queued, since the file name and the dated rules both rest on a
    // single month.
    if (!isGstr1ReturnMonth(filters)) {
        return QtFuture::makeExceptionalFuture<std::optional<ReportFile>>(
            std::make_exception_ptr(UserFacingError(
                kRefusal + QStringLiteral("a GSTR-1 return is filed for one calendar month. Pick "
                                          "a month as the period and export again."))));
    }
    const QString period = gstr1ReturnPeriod(filters);
    const QString name =
        QStringLiteral("GSTR1_") + gstin + QLatin1Char('_') + period + QStringLiteral(".json");
    // Takes a shared pointer, not the raw one above, so the snapshot outlives the table if that is
    // replaced while the build runs. The type in the any_cast must match the stored one exactly,
    // const included, or it throws.
    auto snapshot = std::any_cast<std::shared_ptr<const Gstr1Snapshot>>(table.exportData);
    // Written by the build before its future completes, read once it has.
    auto note = std::make_shared<QString>();
    return runPdfBuild([snapshot, period, gstin, note] {
               Gstr1EqualHeads equalHeads;
               const Json file =
                   buildGstr1Json(snapshot->documentRows, period, gstin, snapshot->invoices,
                                  snapshot->companyStateCode.value_or(QString()), &equalHeads);
               *note = gstr1EqualHeadsNote(equalHeads);
               return gstr1FileBytes(file);
           })
        .then([name, note](QByteArray bytes) {
            // This step runs only after the build has succeeded, so the note is complete by now.
            // If the build throws, it is skipped and the error passes on to whoever holds the
            // future.
            ReportFile file{name, std::move(bytes), {}};
            file.note = *note;
            return std::optional<ReportFile>(std::move(file));
        });
}

} // namespace tarsin
