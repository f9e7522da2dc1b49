/*
 * Turns the text of an items or parties CSV file into checked rows ready to import. Data runs one
 * way: decodeImportBytes makes text of the bytes, parseCsv splits it into records, maps the header
 * to internal keys and hands each non-blank record to a row validator, which reads cells through
 * importCell. A fault in the file as a whole ends the parse with no rows, while a fault in one row
 * leaves messages on that row alone and the others go on. Money, quantities and rates are held as
 * scaled integers. Beyond the two alias tables, built once and then constant, nothing is shared
 * between calls.
 */
#include "import/csv_import_format.h"

#include "shared/csv.h"
#include "shared/gst_states.h"
#include "shared/gstin.h"
#include "shared/single_line_text.h"

#include <QStringDecoder>

#include <cmath>
#include <limits>

#include "import/import_file.h"

namespace tarsin {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// QChar::isSpace also takes in Unicode spaces such as the no-break space, which can stand between
// the digit groups of a figure.
bool isSpace(QChar c)
{
    return c.isSpace();
}

// Drops the characters wherever they stand, without checking the grouping, so "1,20,000" and
// "120,000" both come out as "120000".
QString withoutChars(const QString &text, const QString &chars, bool spaces)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if ((spaces && isSpace(c)) || chars.contains(c))
            continue;
        out.append(c);
    }
    return out;
}

// QChar::isDigit would also accept the digits of other scripts, and readFixed, which subtracts '0'
// from the code unit, would turn those into wrong numbers.
bool isAsciiDigitCsvImportFormat(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "-"? digits ("." 1..maxFraction digits)? scaled by 10^scale; overflow sets `tooLarge`.
std::optional<std::int64_t> readFixed(const QString &text, int scale, int maxFraction,
                                      bool *tooLarge)
{
    // Works on the digits alone, with no floating point, so the result is exact. With scale 2,
    // "12.5" pushes 1 and 2, then the 5, then a padding 0, and gives 1250.
    qsizetype i = 0;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        ++i;
    const qsizetype wholeStart = i;
    while (i < text.size() && isAsciiDigitCsvImportFormat(text[i]))
        ++i;
    // At least one digit must stand before the point, so "", "-" and ".5" are all unreadable.
    if (i == wholeStart)
        return std::nullopt;
    const QStringView whole = QStringView(text).mid(wholeStart, i - wholeStart);
    QStringView fraction;
    if (i < text.size()) {
        if (text[i] != QLatin1Char('.'))
            return std::nullopt;
        ++i;
        const qsizetype fractionStart = i;
        while (i < text.size() && isAsciiDigitCsvImportFormat(text[i]))
            ++i;
        fraction = QStringView(text).mid(fractionStart, i - fractionStart);
        // The fraction must run to the end of the text, hold at least one digit and fit
        // maxFraction. "5.", "1.2x" and, with two places allowed, "1.234" are refused rather than
        // rounded, so no part of a typed figure is lost silently.
        if (i != text.size() || fraction.isEmpty() || fraction.size() > maxFraction)
            return std::nullopt;
    }
    std::int64_t value = 0;
    // Appends one decimal digit to value. The checked built-ins are needed because signed overflow
    // is undefined in C++, and a wrapped total would pass for a real figure.
    const auto push = [&](QChar digit) {
        const int d = digit.unicode() - u'0';
        if (__builtin_mul_overflow(value, std::int64_t(10), &value) ||
            __builtin_add_overflow(value, std::int64_t(d), &value)) {
            if (tooLarge)
                *tooLarge = true;
            return false;
        }
        return true;
    };
    for (const QChar c : whole) {
        if (!push(c))
            return std::nullopt;
    }
    // Pushes exactly `scale` digits after the whole part, with zeros where the fraction runs out.
    // These can overflow too: a whole number that fits by itself may no longer fit once scaled.
    for (int k = 0; k < scale; ++k) {
        if (!push(k < fraction.size() ? fraction[k] : QLatin1Char('0')))
            return std::nullopt;
    }
    // value was built from non-negative digits within range, so its negation cannot overflow.
    return negative ? -value : value;
}

const QString kAmountChars = QStringLiteral("\u20b9,");

// Rupees to paise: "₹1,20,000.50" becomes "120000.50" and then 12000050. A cell left empty once
// the sign, commas and spaces are gone counts as 0, not as an error.
std::optional<std::int64_t> amountOf(const QString &cell, bool *tooLarge)
{
    const QString plain = withoutChars(cell, kAmountChars, true);
    if (plain.isEmpty())
        return 0;
    return readFixed(plain, 2, 2, tooLarge);
}

// Quantities are kept in thousandths, so "1.5" gives 1500 and a fourth decimal place is refused.
// The rupee sign is not stripped here, so a price put in a quantity column with its sign is
// reported as unreadable.
std::optional<std::int64_t> quantityOf(const QString &cell, bool *tooLarge)
{
    const QString plain = withoutChars(cell, QStringLiteral(","), true);
    if (plain.isEmpty())
        return 0;
    return readFixed(plain, 3, 3, tooLarge);
}

// The tables are written as key to accepted headings, which is easy to read, and turned round here
// to heading to key, which is what the lookup needs. A heading listed under two keys would keep
// just the later one, so headings must be unique within a table.
CsvAliases aliasTable(std::initializer_list<std::pair<const char *, QStringList>> entries)
{
    CsvAliases table;
    for (const auto &[key, texts] : entries) {
        for (const QString &text : texts)
            table.insert(text, QString::fromUtf8(key));
    }
    return table;
}

// An amount or quantity cell: its message when unreadable, too large or negative.
template <class Read>
void checkFigure(QStringList &messages, const QString &cell, const QString &label, const char *noun,
                 Read read, std::int64_t &out)
{
    // An overflow also comes back as an empty value, so tooLarge has to be tested first or the
    // cell would be called invalid instead of too large. `out` is written only on success and
    // otherwise keeps the row's default.
    bool tooLarge = false;
    const auto value = read(cell, &tooLarge);
    if (tooLarge) {
        messages.append(label + QLatin1Char(' ') + quoted(cell) + QStringLiteral(" is too large."));
    } else if (!value) {
        messages.append(label + QLatin1Char(' ') + quoted(cell) +
                        QStringLiteral(" is not a valid ") + QString::fromUtf8(noun) +
                        QLatin1Char('.'));
    } else if (*value < 0) {
        messages.append(label + QStringLiteral(" cannot be negative."));
    } else {
        out = *value;
    }
}

QString tooLongText()
{
    return QStringLiteral("must be at most ") + QString::number(textLimits::name) +
           QStringLiteral(" characters.");
}

// A text longer than its column keeps, refused here so that the row is refused alone.
void checkLength(QStringList &messages, const QString &text, const QString &label,
                 const char *column)
{
    // `column` is the name of the stored column, not the CSV key or the label the user sees. The
    // limit itself is allowed; one character more is refused.
    const int limit = storedTextLimit(QLatin1StringView(column));
    if (text.size() > limit)
        messages.append(tooLongMessage(label, limit));
}

// What the stores refuse of a name, found here so that the row is refused alone.
void checkName(QStringList &messages, const QString &name)
{
    if (name.isEmpty())
        messages.append(QStringLiteral("Name is required."));
    else if (name.size() > textLimits::name)
        messages.append(QStringLiteral("Name ") + tooLongText());
}

// Runs the checks on the whole file from cheapest to dearest, each returning at once with a single
// error and no rows, and then validates record by record. The validator is called as
// validate(rowNumber, record, map) and must return an ImportRowResult<Row>; its messages stay with
// the row and do not count as file errors.
template <class Row, class Validate>
ImportParseResult<Row> parseCsv(const QString &text, const CsvAliases &aliases, Validate validate)
{
    ImportParseResult<Row> result;
    if (text.size() > kMaxImportBytes) {
        result.errors.append(
            QStringLiteral("The file is too large to import (the limit is 20 MB)."));
        return result;
    }
    // Text has no use for the zero character, while spreadsheet workbooks and other binary files
    // are usually full of it. Refusing it here gives a helpful message instead of rows of garbage.
    if (text.contains(QChar(0))) {
        result.errors.append(QStringLiteral(
            "This file isn't a CSV text file. Save it from your spreadsheet as CSV."));
        return result;
    }
    const CsvRecords split = splitCsvRecords(text);
    if (split.records.empty()) {
        result.errors.append(QStringLiteral("The file is empty."));
        return result;
    }
    // An unclosed quote swallows every later comma and line break into one cell, so the rows after
    // it are lost. The file is refused with the number of the row where the quote opened, since
    // the end of the file would tell the user nothing.
    if (split.openQuoteRecord > 0) {
        result.errors.append(QStringLiteral("Row ") + QString::number(split.openQuoteRecord) +
                             QStringLiteral(" opens a quotation mark that never closes. Check the "
                                            "quotes in that row."));
        return result;
    }
    // The header and blank records are measured as well, and one record that is too wide refuses
    // the file. A line of 200 commas makes 201 cells and so goes over the limit.
    for (std::size_t p = 0; p < split.records.size(); ++p) {
        if (split.records[p].size() > kMaxImportColumns) {
            result.errors.append(QStringLiteral("Row ") + QString::number(p + 1) +
                                 QStringLiteral(" has more than ") +
                                 QString::number(kMaxImportColumns) +
                                 QStringLiteral(" columns. Check that the file is a CSV list."));
            return result;
        }
    }
    const QStringList &header = split.records.front();
    const CsvHeaderMap map = mapCsvHeader(header, aliases);
    // Name is the one column the file must have. Any other may be missing, and its cells then read
    // as empty and take their defaults.
    if (!map.contains(QStringLiteral("name"))) {
        result.errors.append(QStringLiteral("No \"Name\" column found. Download the template for "
                                            "the expected columns."));
        return result;
    }
    // Record 0 is the header, so the first data record is reported as row 2, as a spreadsheet
    // numbers it. Blank records are skipped but still counted, which keeps later numbers in step
    // with the file.
    for (std::size_t p = 1; p < split.records.size(); ++p) {
        const QStringList &record = split.records[p];
        bool blank = true;
        for (const QString &cell : record)
            blank = blank && cell.trimmed().isEmpty();
        if (blank)
            continue;
        result.rows.push_back(validate(int(p) + 1, record, map));
    }
    // Rows that failed validation are in result.rows too, so this error means that there was
    // nothing but blank records below the header.
    if (result.rows.empty()) {
        result.errors.append(QStringLiteral("No data rows found below the header."));
        return result;
    }
    result.header = header;
    return result;
}

// Must be the last step of a validator, once all messages are in. Any message discards the value,
// so a row holds either a value or messages and not both; the name is kept apart so that the
// refused row can still be recognised.
template <class Row> void finishCsvImportFormat(ImportRowResult<Row> &result, const QString &name)
{
    if (!result.messages.isEmpty()) {
        result.value.reset();
        if (!name.isEmpty())
            result.name = name;
    }
}

} // namespace

// A one-pass reader with two states, inside and outside quotes. Inside quotes, commas and line
// breaks are plain text and a doubled quote stands for one, so "a""b" in quotes reads as a"b.
// Blank lines stay as records with one empty cell, because dropping them would shift the row
// numbers that parseCsv reports.
CsvRecords splitCsvRecords(const QString &text)
{
    CsvRecords out;
    QStringView view(text);
    // Left in place, the byte-order mark would become part of the first heading, which would then
    // match no alias.
    if (!view.isEmpty() && view.front() == QChar(0xFEFF))
        view = view.mid(1);
    QStringList record;
    QString cell;
    bool inQuotes = false;
    // True once the current record has any content, even a quoted empty cell that leaves both
    // `cell` and `record` empty. It decides at the end of the text whether a last record is still
    // owed.
    bool started = false;
    int openedIn = 0;
    const qsizetype n = view.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = view[i];
        if (inQuotes) {
            if (c != QLatin1Char('"')) {
                cell.append(c);
            } else if (i + 1 < n && view[i + 1] == QLatin1Char('"')) {
                cell.append(c);
                ++i;
            } else {
                inQuotes = false;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // A quote opens a quoted cell only at the cell's very start. Later it is an ordinary
            // character, so 5" pipe keeps its inch mark and does not swallow the rest of the file.
            if (cell.isEmpty()) {
                inQuotes = true;
                // The record being built is not in out.records yet, hence the added 1, which
                // matches the numbering that gives the header 1.
                openedIn = int(out.records.size()) + 1;
            } else {
                cell.append(c);
            }
            started = true;
        } else if (c == QLatin1Char(',')) {
            record.append(cell);
            cell.clear();
            started = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is taken as one break; without the skip each Windows line would be followed by
            // an empty record. A lone CR or a lone LF ends a record too.
            if (c == QLatin1Char('\r') && i + 1 < n && view[i + 1] == QLatin1Char('\n'))
                ++i;
            record.append(cell);
            cell.clear();
            out.records.push_back(std::move(record));
            // The list has just been moved from, so it is set to a fresh one before it is used
            // again.
            record = QStringList();
            started = false;
        } else {
            cell.append(c);
            started = true;
        }
    }
    if (inQuotes)
        out.openQuoteRecord = openedIn;
    // Stores a last line that has no line break after it. A file that does end in a break has
    // nothing pending here and gains no extra record.
    if (started || !cell.isEmpty() || !record.isEmpty()) {
        record.append(cell);
        out.records.push_back(std::move(record));
    }
    return out;
}

std::vector<QStringList> splitCsv(const QString &text)
{
    return splitCsvRecords(text).records;
}

// The keys on the left must match those that validateItemImportRow, hasGstColumn and parseCsv ask
// for. The headings must be in the form that mapCsvHeader produces, in lower case with single
// spaces, or they can never match. The table is built on first use and the reference stays valid
// for the rest of the program.
const CsvAliases &itemCsvAliases()
{
    static const CsvAliases table = aliasTable({
        {"name",
         {QStringLiteral("name"), QStringLiteral("item"), QStringLiteral("item name"),
          QStringLiteral("product"), QStringLiteral("product name")}},
        {"hsn",
         {QStringLiteral("hsn"), QStringLiteral("hsn code"), QStringLiteral("hsn sac"),
          QStringLiteral("sac")}},
        {"unit", {QStringLiteral("unit"), QStringLiteral("uom")}},
        {"gst",
         {QStringLiteral("gst"), QStringLiteral("gst rate"), QStringLiteral("gst%"),
          QStringLiteral("tax"), QStringLiteral("tax rate")}},
        {"sale",
         {QStringLiteral("sale price"), QStringLiteral("selling price"), QStringLiteral("price"),
          QStringLiteral("mrp"), QStringLiteral("rate")}},
        {"purchase",
         {QStringLiteral("purchase price"), QStringLiteral("cost price"), QStringLiteral("cost"),
          QStringLiteral("buy price")}},
        {"stock",
         {QStringLiteral("opening stock"), QStringLiteral("stock"), QStringLiteral("quantity"),
          QStringLiteral("qty")}},
        {"low",
         {QStringLiteral("low stock"), QStringLiteral("low stock alert"),
          QStringLiteral("min stock"), QStringLiteral("reorder level")}},
        {"service", {QStringLiteral("is service"), QStringLiteral("service")}},
        {"category",
         {QStringLiteral("category"), QStringLiteral("item category"), QStringLiteral("group"),
          QStringLiteral("item group")}},
    });
    return table;
}

// Follows the same rules as the item table, with keys read by validatePartyImportRow. The headings
// of partiesCsvTemplate must stay listed here, or a filled-in template would lose columns.
const CsvAliases &partyCsvAliases()
{
    static const CsvAliases table = aliasTable({
        {"name",
         {QStringLiteral("name"), QStringLiteral("party"), QStringLiteral("party name"),
          QStringLiteral("customer"), QStringLiteral("customer name"), QStringLiteral("vendor")}},
        {"type", {QStringLiteral("type"), QStringLiteral("party type")}},
        {"gstin",
         {QStringLiteral("gstin"), QStringLiteral("gst no"), QStringLiteral("gst number")}},
        {"state", {QStringLiteral("state"), QStringLiteral("state code")}},
        {"phone",
         {QStringLiteral("phone"), QStringLiteral("mobile"), QStringLiteral("contact"),
          QStringLiteral("phone number")}},
        {"email", {QStringLiteral("email"), QStringLiteral("email id")}},
        {"address", {QStringLiteral("address"), QStringLiteral("billing address")}},
        {"balance", {QStringLiteral("opening balance"), QStringLiteral("balance")}},
        {"balance type", {QStringLiteral("opening balance type"), QStringLiteral("balance type")}},
    });
    return table;
}

// Brings each heading to one form before the lookup: " Sale__Price " becomes "sale price".
// Headings without an alias are ignored. If two columns lead to the same key, say "MRP" and then
// "Price", the leftmost is used.
CsvHeaderMap mapCsvHeader(const QStringList &header, const CsvAliases &aliases)
{
    CsvHeaderMap map;
    for (int i = 0; i < header.size(); ++i) {
        QString normal;
        bool gap = false;
        for (const QChar c : header[i].trimmed().toLower()) {
            if (c.isSpace() || c == QLatin1Char('_')) {
                gap = true;
                continue;
            }
            // The space is added only when another character follows and something stands before
            // it, so underscores at either end leave no stray space.
            if (gap && !normal.isEmpty())
                normal.append(QLatin1Char(' '));
            gap = false;
            normal.append(c);
        }
        const auto found = aliases.constFind(normal);
        if (found != aliases.cend() && !map.contains(*found))
            map.insert(*found, i);
    }
    return map;
}

// A missing GST column and a blank GST cell both read as rate 0, so the rows cannot tell the two
// apart. This looks at the header instead.
bool hasGstColumn(const QStringList &header)
{
    return mapCsvHeader(header, itemCsvAliases()).contains(QStringLiteral("gst"));
}

QString importCell(const QStringList &record, const CsvHeaderMap &map, const QString &key)
{
    const auto found = map.constFind(key);
    // A record may be shorter than the header, since nothing pads it; its missing cells read as
    // empty.
    if (found == map.cend() || *found >= record.size())
        return {};
    // Every cell follows the name rule, so a break or control character in a spreadsheet cell
    // can neither split a stored name nor hide a duplicate.
    return cleanedName(record[*found]);
}

std::optional<std::int64_t> parseAmountPaise(const QString &cell)
{
    return amountOf(cell, nullptr);
}

std::optional<std::int64_t> parseQuantityMilliCsv(const QString &cell)
{
    return quantityOf(cell, nullptr);
}

// Percent to hundredths of a percent: "18%" gives 1800 and "2.5" gives 250. An empty cell is 0.
// Only digits and one point are accepted, so a minus sign, a comma or a second point makes the
// cell unreadable.
std::optional<std::int64_t> parsePercentBps(const QString &cell)
{
    const QString plain = withoutChars(cell, QStringLiteral("%"), true);
    if (plain.isEmpty())
        return 0;
    const qsizetype point = plain.indexOf(QLatin1Char('.'));
    const QStringView whole = QStringView(plain).left(point < 0 ? plain.size() : point);
    const QStringView fraction = point < 0 ? QStringView() : QStringView(plain).mid(point + 1);
    if (whole.isEmpty() || (point >= 0 && fraction.isEmpty()))
        return std::nullopt;
    for (const QChar c : whole) {
        if (!isAsciiDigitCsvImportFormat(c))
            return std::nullopt;
    }
    for (const QChar c : fraction) {
        if (!isAsciiDigitCsvImportFormat(c))
            return std::nullopt;
    }
    // No rate has more than a few digits; a longer one is simply not a slab.
    if (whole.size() > 6)
        return std::numeric_limits<std::int64_t>::max();
    // Rounding is needed because decimal fractions are inexact in binary: 1.15 * 100.0 comes out
    // just under 115, and truncation would give 114.
    return std::llround(plain.toDouble() * 100.0);
}

// An empty cell means no, so the column may be left blank. Any word not listed gives no value,
// which the validator reports instead of guessing.
std::optional<bool> parseYesNo(const QString &cell)
{
    const QString t = cell.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("no") || t == QLatin1String("n") ||
        t == QLatin1String("false") || t == QLatin1String("0"))
        return false;
    if (t == QLatin1String("yes") || t == QLatin1String("y") || t == QLatin1String("true") ||
        t == QLatin1String("1"))
        return true;
    return std::nullopt;
}

// Checks every field and gathers all the messages instead of stopping at the first, so the user
// can mend a row in one go. Fields may be filled with refused text on the way, because
// finishCsvImportFormat drops the whole row if there is any message.
ImportRowResult<ItemImportRow> validateItemImportRow(int rowNumber, const QStringList &record,
                                                     const CsvHeaderMap &map)
{
    const auto cell = [&](const char *key) {
        return importCell(record, map, QString::fromUtf8(key));
    };
    ImportRowResult<ItemImportRow> result;
    result.rowNumber = rowNumber;
    ItemImportRow row;
    QStringList &messages = result.messages;
    row.name = cell("name");
    checkName(messages, row.name);
    const auto service = parseYesNo(cell("service"));
    if (!service)
        messages.append(QStringLiteral("Is Service must be yes or no."));
    row.isService = service.value_or(false);
    const QString gst = cell("gst");
    const auto bps = parsePercentBps(gst);
    if (!bps) {
        messages.append(QStringLiteral("GST Rate ") + quoted(gst) +
                        QStringLiteral(" is not a valid percent."));
    } else if (*bps != 0 && *bps != 500 && *bps != 1200 && *bps != 1800 && *bps != 2800) {
        messages.append(QStringLiteral("GST Rate ") + quoted(gst) +
                        QStringLiteral(" is not a GST slab (0, 5, 12, 18, 28)."));
    } else {
        row.taxRateBps = *bps;
    }
    const QString hsn = cell("hsn");
    if (!hsn.isEmpty()) {
        // HSN is optional, but once given it must be 4 to 8 ASCII digits. It is kept as text, so
        // leading zeros survive.
        bool digits = hsn.size() >= 4 && hsn.size() <= 8;
        for (const QChar c : hsn)
            digits = digits && isAsciiDigitCsvImportFormat(c);
        if (!digits)
            messages.append(QStringLiteral("HSN ") + quoted(hsn) +
                            QStringLiteral(" must be 4 to 8 digits."));
        row.hsnCode = hsn;
    }
    checkFigure(messages, cell("sale"), QStringLiteral("Sale Price"), "amount", amountOf,
                row.salePricePaise);
    checkFigure(messages, cell("purchase"), QStringLiteral("Purchase Price"), "amount", amountOf,
                row.purchasePricePaise);
    checkFigure(messages, cell("stock"), QStringLiteral("Opening Stock"), "quantity", quantityOf,
                row.openingStockMilli);
    checkFigure(messages, cell("low"), QStringLiteral("Low Stock"), "quantity", quantityOf,
                row.lowStockThresholdMilli);
    const QString unit = cell("unit");
    checkLength(messages, unit, QStringLiteral("Unit"), "unit");
    row.unit = unit.isEmpty() ? QStringLiteral("pcs") : unit;
    const QString category = cell("category");
    if (category.size() > textLimits::name)
        messages.append(QStringLiteral("Category ") + tooLongText());
    if (!category.isEmpty())
        row.categoryName = category;
    // Copied before the row is moved away, since finishCsvImportFormat needs the name afterwards
    // if the row was refused.
    const QString name = row.name;
    result.value = std::move(row);
    finishCsvImportFormat(result, name);
    return result;
}

// Works as the item validator does, gathering every message before finishCsvImportFormat decides.
// Type and balance type are compared and stored in lower case, and when empty they become customer
// and receivable.
ImportRowResult<PartyImportRow> validatePartyImportRow(int rowNumber, const QStringList &record,
                                                       const CsvHeaderMap &map)
{
    const auto cell = [&](const char *key) {
        return importCell(record, map, QString::fromUtf8(key));
    };
    ImportRowResult<PartyImportRow> result;
    result.rowNumber = rowNumber;
    PartyImportRow row;
    QStringList &messages = result.messages;
    row.name = cell("name");
    checkName(messages, row.name);
    const QString typeCell = cell("type");
    const QString type = typeCell.isEmpty() ? QStringLiteral("customer") : typeCell.toLower();
    if (type != QLatin1String("customer") && type != QLatin1String("vendor") &&
        type != QLatin1String("both"))
        messages.append(QStringLiteral("Type ") + quoted(typeCell) +
                        QStringLiteral(" must be customer, vendor or both."));
    row.type = type;
    // Upper-casing first lets a GSTIN typed in small letters pass a check of its letters; the
    // message then shows the upper-cased form.
    const QString gstinCell = cell("gstin").toUpper();
    bool gstinValid = false;
    if (!gstinCell.isEmpty()) {
        const GstinValidation check = validateGstin(gstinCell);
        if (!check.valid) {
            messages.append(QStringLiteral("GSTIN ") + quoted(gstinCell) +
                            QStringLiteral(" is invalid \u2014 ") +
                            gstinErrorMessage(check.error.value_or(GstinError::BadFormat)));
        } else {
            gstinValid = true;
            row.gstin = check.gstin;
        }
    }
    QString state = cell("state");
    // The state comes from the GSTIN only when its own cell is empty and the GSTIN passed its
    // check, so a state that was typed in takes precedence. Both kinds go through the same state
    // code check below.
    if (state.isEmpty() && gstinValid)
        state = gstinStateCode(*row.gstin).value_or(QString());
    if (!state.isEmpty()) {
        if (!gstStateName(state))
            messages.append(QStringLiteral("State Code ") + quoted(state) +
                            QStringLiteral(" is not a valid GST state code."));
        row.stateCode = state;
    }
    const QString balanceTypeCell = cell("balance type");
    const QString balanceType =
        balanceTypeCell.isEmpty() ? QStringLiteral("receivable") : balanceTypeCell.toLower();
    if (balanceType != QLatin1String("receivable") && balanceType != QLatin1String("payable"))
        messages.append(QStringLiteral("Balance Type ") + quoted(balanceTypeCell) +
                        QStringLiteral(" must be receivable or payable."));
    row.balanceType = balanceType;
    // The sign of a balance is carried by the balance type and not by the figure: a debt of 500 is
    // written as 500 with payable, and -500 is refused.
    checkFigure(messages, cell("balance"), QStringLiteral("Opening Balance"), "amount", amountOf,
                row.openingBalancePaise);
    // Keeps a blank cell as no value rather than as an empty text. The length checks below turn it
    // back into an empty text, which passes.
    const auto optional = [](const QString &text) {
        return text.isEmpty() ? std::nullopt : std::optional(text);
    };
    row.phone = optional(cell("phone"));
    row.email = optional(cell("email"));
    row.address = optional(cell("address"));
    checkLength(messages, row.phone.value_or(QString()), QStringLiteral("Phone"), "phone");
    checkLength(messages, row.email.value_or(QString()), QStringLiteral("Email"), "email");
    checkLength(messages, row.address.value_or(QString()), QStringLiteral("Address"),
                "billing_address");
    const QString name = row.name;
    result.value = std::move(row);
    finishCsvImportFormat(result, name);
    return result;
}

ImportParseResult<ItemImportRow> parseItemsCsv(const QString &text)
{
    return parseCsv<ItemImportRow>(text, itemCsvAliases(), validateItemImportRow);
}

ImportParseResult<PartyImportRow> parsePartiesCsv(const QString &text)
{
    return parseCsv<PartyImportRow>(text, partyCsvAliases(), validatePartyImportRow);
}

// The form in which names are compared: "  Basmati   RICE " and "basmati rice" give the same key.
// It is for comparing only; the row keeps the name in its own letter case.
QString importKey(const QString &text)
{
    // Runs of spaces do not make a second name either.
    return cleanedName(text).simplified().toLower();
}

// Returns one flag per key, in the same order. `existing` must already hold importKey forms,
// because only the incoming keys are normalised here. With "dal" existing, the keys "Rice", "rice
// " and "Dal" give false, true, true: the first of several new equal names is the one that stays
// unflagged.
std::vector<bool> markImportDuplicates(const QStringList &keys, const QSet<QString> &existing)
{
    std::vector<bool> flags;
    flags.reserve(std::size_t(keys.size()));
    QSet<QString> seen;
    for (const QString &raw : keys) {
        const QString key = importKey(raw);
        // A key found here need not go into `seen`, since its later repeats will be caught by this
        // same test.
        if (existing.contains(key)) {
            flags.push_back(true);
            continue;
        }
        flags.push_back(seen.contains(key));
        seen.insert(key);
    }
    return flags;
}

// Each heading here must map through itemCsvAliases, and the sample rows should pass
// validateItemImportRow, so that an edited template can be imported as it is. The samples show one
// item of goods and one service.
QString itemsCsvTemplate()
{
    return toCsv(
        {{QStringLiteral("Name"), QStringLiteral("HSN"), QStringLiteral("Unit"),
          QStringLiteral("GST Rate"), QStringLiteral("Sale Price"),
          QStringLiteral("Purchase Price"), QStringLiteral("Opening Stock"),
          QStringLiteral("Low Stock"), QStringLiteral("Is Service"), QStringLiteral("Category")},
         {QStringLiteral("Basmati Rice 1kg"), QStringLiteral("1006"), QStringLiteral("kg"),
          QStringLiteral("5"), QStringLiteral("120"), QStringLiteral("95"), QStringLiteral("50"),
          QStringLiteral("10"), QStringLiteral("no"), QStringLiteral("Groceries")},
         {QStringLiteral("Tailoring Service"), QStringLiteral("998821"), QStringLiteral("pcs"),
          QStringLiteral("18"), QStringLiteral("500"), QStringLiteral("0"), QStringLiteral("0"),
          QStringLiteral("0"), QStringLiteral("yes"), QStringLiteral("Services")}});
}

// The headings must likewise map through partyCsvAliases. The second sample leaves its GSTIN,
// state, email and address blank to show that they are optional, and the comma in the first
// address means that its cell has to be quoted in the output.
QString partiesCsvTemplate()
{
    return toCsv(
        {{QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("GSTIN"),
          QStringLiteral("State Code"), QStringLiteral("Phone"), QStringLiteral("Email"),
          QStringLiteral("Billing Address"), QStringLiteral("Opening Balance"),
          QStringLiteral("Balance Type")},
         {QStringLiteral("Acme Traders"), QStringLiteral("customer"),
          QStringLiteral("33ABCDE1234F1Z7"), QStringLiteral("33"), QStringLiteral("9876543210"),
          QStringLiteral("accounts@acme.example"), QStringLiteral("12 Market Rd, Chennai"),
          QStringLiteral("0"), QStringLiteral("receivable")},
         {QStringLiteral("Ravi Kumar"), QStringLiteral("customer"), QString(), QString(),
          QStringLiteral("9000000000"), QString(), QString(), QStringLiteral("0"),
          QStringLiteral("receivable")}});
}

// Windows-1252 is used only when the caller asks for it and always comes with a note, because
// almost any bytes can be read that way and wrong letters would raise no error. UTF-8 is checked
// strictly and refused with the place of the first fault.
DecodedImport decodeImportBytes(const QByteArray &bytes, ImportEncoding encoding)
{
    if (encoding == ImportEncoding::Windows1252) {
        // Qt does not offer this code page in every build, so the decoder may be invalid; the
        // Latin-1 fallback maps each byte to one character and cannot fail.
        QStringDecoder western("windows-1252", QStringConverter::Flag::Stateless);
        DecodedImport decoded;
        // Latin-1 is the same code page but for its printable 0x80-0x9F (quotes, dashes, the euro).
        decoded.text = western.isValid() ? western.decode(bytes) : QString::fromLatin1(bytes);
        decoded.note = QStringLiteral("Read as Windows-1252 (Western). Check the names in the "
                                      "preview before you import.");
        return decoded;
    }
    // The check has to come before the conversion, because QString::fromUtf8 replaces bad bytes
    // with U+FFFD without reporting it, and damaged names would be imported.
    const std::optional<Utf8Fault> fault = firstUtf8Fault(bytes);
    if (!fault) {
        // The byte-order mark stays as U+FEFF, which the reader drops.
        return {QString::fromUtf8(bytes), std::nullopt, std::nullopt};
    }
    DecodedImport refused;
    refused.error =
        QStringLiteral("This file isn't saved as UTF-8: line %1, column %2 holds the byte 0x%3, "
                       "which isn't UTF-8 text. Save it from your spreadsheet as \"CSV UTF-8\" "
                       "and choose it again, or read it as Windows-1252 if it came from older "
                       "software.")
            .arg(fault->line)
            .arg(fault->column)
            .arg(QString::number(fault->byte, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    return refused;
}

} // namespace tarsin
