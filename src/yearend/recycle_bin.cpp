/*
 * Gathers the soft-deleted rows of six tables with one UNION ALL query and turns each into an
 * entry with display texts. Both public reads go through readEntries, which binds the kind filter,
 * reads BinRow values through kBinShape and lets entryOf word them. The kind numbers in the SQL
 * must equal the RecycleBinType values, because the code casts between the two without a check.
 */
#include "yearend/recycle_bin.h"

#include "database/connection.h"
#include "database/result_shape.h"
#include "shared/money_format.h"

namespace tarsin {

namespace {

// What the query reads of each kind; the texts are made from it afterwards.
struct BinRow
{
    std::int64_t kind = 0;
    std::int64_t id = 0;
    std::int64_t deletedAt = 0;
    // The meaning of the two texts depends on the kind: type and number for an invoice, method and
    // 'advance' or 'invoice' for a payment, name and unit for an item.
    QString first;
    QString second;
    // Zero for parties, items and templates, whose texts show no amount.
    std::int64_t amountPaise = 0;
};

// These names match the aliases in the first SELECT of binSql, which name the columns of the whole
// union.
const ColumnInfo kBinColumns[] = {
    resultShape::column<&BinRow::kind>("kind"),
    resultShape::column<&BinRow::id>("id"),
    resultShape::column<&BinRow::deletedAt>("deleted_at"),
    resultShape::column<&BinRow::first>("t1"),
    resultShape::column<&BinRow::second>("t2"),
    resultShape::column<&BinRow::amountPaise>("amount"),
};
const TableInfo kBinShape{"recycle_bin", "BinRow", nullptr, kBinColumns, {}};

// ?1 is bound once and used twice: NULL lets all six kinds through, while 1 keeps only payments.
// Records deleted at the same moment are ordered by kind and then by higher id, so the order is
// the same on each read.
const QString &binSql()
{
    static const QString sql = QStringLiteral(
        "SELECT * FROM ("
        "SELECT 0 AS kind, id, deleted_at, invoice_type AS t1, invoice_number AS t2, "
        "total_paise AS amount FROM invoices WHERE deleted_at IS NOT NULL "
        "UNION ALL SELECT 1, id, deleted_at, method, CASE WHEN invoice_id IS NULL THEN 'advance' "
        "ELSE 'invoice' END, amount_paise FROM payments WHERE deleted_at IS NOT NULL "
        "UNION ALL SELECT 2, id, deleted_at, name, type, 0 FROM parties WHERE deleted_at IS NOT "
        "NULL "
        "UNION ALL SELECT 3, id, deleted_at, name, unit, 0 FROM items WHERE deleted_at IS NOT NULL "
        "UNION ALL SELECT 4, id, deleted_at, kind, '', amount_paise FROM expenses WHERE "
        "deleted_at IS NOT NULL "
        "UNION ALL SELECT 5, id, deleted_at, name, '', 0 FROM invoice_templates WHERE deleted_at "
        "IS NOT NULL) "
        "WHERE ?1 IS NULL OR kind = ?1 ORDER BY deleted_at DESC, kind ASC, id DESC");
    return sql;
}

QString invoiceKindWord(const QString &invoiceType)
{
    if (invoiceType == QLatin1StringView("sales_return"))
        return QStringLiteral("Credit note");
    if (invoiceType == QLatin1StringView("purchase"))
        return QStringLiteral("Purchase");
    if (invoiceType == QLatin1StringView("purchase_return"))
        return QStringLiteral("Debit note");
    // Any type not matched above reads as a plain invoice.
    return QStringLiteral("Invoice");
}

RecycleBinEntry entryOf(const BinRow &row)
{
    RecycleBinEntry entry;
    entry.type = static_cast<RecycleBinType>(row.kind);
    entry.id = row.id;
    entry.deletedAt = row.deletedAt;
    switch (entry.type) {
    case RecycleBinType::invoice:
        // A row with t1 'purchase_return' and t2 '17' gets the title "Debit note 17".
        entry.title = invoiceKindWord(row.first) + QLatin1Char(' ') + row.second;
        entry.subtitle = formatMoney(row.amountPaise);
        break;
    case RecycleBinType::payment:
        entry.title = formatMoney(row.amountPaise) + QStringLiteral(" \u00b7 ") + row.first;
        entry.subtitle = row.second == QLatin1StringView("advance")
                             ? QStringLiteral("On-account (advance)")
                             : QStringLiteral("Invoice payment");
        break;
    case RecycleBinType::party:
    case RecycleBinType::item:
        entry.title = row.first;
        entry.subtitle = row.second;
        break;
    case RecycleBinType::expense:
        entry.title = formatMoney(row.amountPaise);
        // Here the first text is the kind column of expenses; anything but other_income reads as
        // an expense.
        entry.subtitle = row.first == QLatin1StringView("other_income")
                             ? QStringLiteral("Other income")
                             : QStringLiteral("Expense");
        break;
    case RecycleBinType::template_:
        entry.title = row.first;
        entry.subtitle = QStringLiteral("Recurring template");
        break;
    }
    return entry;
}

std::vector<RecycleBinEntry> readEntries(Connection &connection, const SqlArg &kind)
{
    const std::vector<BinRow> rows =
        resultShape::read<BinRow>(connection, binSql(), {kind}, kBinShape);
    std::vector<RecycleBinEntry> entries;
    entries.reserve(rows.size());
    for (const BinRow &row : rows)
        entries.push_back(entryOf(row));
    return entries;
}

} // namespace

QString recycleBinTypeText(RecycleBinType type)
{
    // Indexed by the enum value, so a new kind needs its text at the same position; without it the
    // index would run past the array.
    static const char *const texts[] = {"invoice", "payment", "party",
                                        "item",    "expense", "template"};
    return QString::fromLatin1(texts[static_cast<int>(type)]);
}

std::vector<RecycleBinEntry> readRecycleBinEntries(Connection &connection)
{
    // The empty argument leaves ?1 NULL, which switches the kind filter off.
    return readEntries(connection, SqlArg());
}

std::vector<RecycleBinEntry> readRecycleBinEntries(Connection &connection, RecycleBinType type)
{
    return readEntries(connection, SqlArg(static_cast<std::int64_t>(type)));
}

} // namespace tarsin
