#include "database/migrations/schema_repairs.h"

#include "database/connection.h"
#include "database/database_error.h"
#include "database/migrations/schema_text.h"
#include "records/table_info.h"
#include "shared/clock.h"
#include "shared/random_source.h"
#include "shared/uuid.h"

#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace tarsin {

namespace {

// Table and column names here come only from the fixed lists of the upgrade steps, never from
// outside input, so they may be spliced into the statements.

bool hasAll(const QSet<QString> &columns, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        if (!columns.contains(QString::fromUtf16(name)))
            return false;
    }
    return true;
}

struct Reference
{
    QString idColumn;
    QString parentTable;
    QString uuidColumn;
};

// tarsin_new_uuid_v7(): a new version-7 uuid per call, so one statement can give every row its
// own. The random bytes come from the secure source a few kilobytes at a time: drawn per uuid,
// the rewrite of a large table waited on the system once for every row.
struct UuidSource
{
    std::array<std::uint8_t, 4000> pool{};
    std::size_t used = 4000;
};

void newUuidFunction(sqlite3_context *context, int, sqlite3_value **)
{
    auto *source = static_cast<UuidSource *>(sqlite3_user_data(context));
    if (source->used + 10 > source->pool.size()) {
        fillSecureRandom(source->pool.data(), source->pool.size());
        source->used = 0;
    }
    const auto millis = static_cast<std::uint64_t>(nowUtcMillis());
    std::uint8_t bytes[16];
    for (int i = 0; i < 6; ++i)
        bytes[i] = static_cast<std::uint8_t>(millis >> (8 * (5 - i)));
    std::memcpy(bytes + 6, source->pool.data() + source->used, 10);
    source->used += 10;
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x70);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    static const char digits[] = "0123456789abcdef";
    char text[36];
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = digits[bytes[i] >> 4];
        text[at++] = digits[bytes[i] & 0x0f];
    }
    sqlite3_result_text(context, text, 36, SQLITE_TRANSIENT);
}

void registerUuidFunction(Connection &connection)
{
    const int rc = sqlite3_create_function_v2(
        connection.handle(), "tarsin_new_uuid_v7", 0, SQLITE_UTF8, new UuidSource, &newUuidFunction,
        nullptr, nullptr, [](void *source) { delete static_cast<UuidSource *>(source); });
    if (rc != SQLITE_OK)
        throw DatabaseError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

// One pass over the table: a new uuid for each row without one (when ownUuid), and each
// reference by uuid taken from its parent where the row names the parent by id only. Rewriting
// a large table once rather than once per column keeps a busy shop's upgrade short.
void fillUuids(Connection &connection, const QString &table, bool ownUuid,
               const std::vector<Reference> &references)
{
    const QSet<QString> columns = readTableColumns(connection, table);
    if (columns.isEmpty())
        return;
    QStringList assignments;
    QStringList needed;
    if (ownUuid && columns.contains(QStringLiteral("uuid"))) {
        assignments << QStringLiteral("uuid = coalesce(uuid, tarsin_new_uuid_v7())");
        needed << QStringLiteral("uuid IS NULL");
    }
    for (const Reference &reference : references) {
        const QSet<QString> parent = readTableColumns(connection, reference.parentTable);
        if (!columns.contains(reference.idColumn) || !columns.contains(reference.uuidColumn) ||
            !parent.contains(QStringLiteral("uuid")))
            continue;
        // A parent that no longer exists yields NULL: the reference stays without a uuid.
        assignments << reference.uuidColumn + QLatin1StringView(" = coalesce(") +
                           reference.uuidColumn + QLatin1StringView(", (SELECT p.uuid FROM ") +
                           reference.parentTable + QLatin1StringView(" AS p WHERE p.id = ") +
                           table + QLatin1Char('.') + reference.idColumn + QLatin1StringView("))");
        needed << QLatin1Char('(') + reference.idColumn + QLatin1StringView(" IS NOT NULL AND ") +
                      reference.uuidColumn + QLatin1StringView(" IS NULL)");
    }
    if (assignments.isEmpty())
        return;
    registerUuidFunction(connection);
    connection.execute(QLatin1StringView("UPDATE ") + table + QLatin1StringView(" SET ") +
                       assignments.join(QLatin1StringView(", ")) + QLatin1StringView(" WHERE ") +
                       needed.join(QLatin1StringView(" OR ")));
}

} // namespace

void addColumnIfMissing(Connection &connection, const QString &table, const QString &column,
                        const QString &declaration)
{
    const QSet<QString> columns = readTableColumns(connection, table);
    if (columns.isEmpty() || columns.contains(column))
        return;
    connection.execute(QLatin1StringView("ALTER TABLE ") + table +
                       QLatin1StringView(" ADD COLUMN ") + column + QLatin1Char(' ') + declaration);
}

void addCurrentColumnIfMissing(Connection &connection, const TableInfo &table,
                               QAnyStringView column)
{
    const ColumnInfo *info = table.column(column);
    if (!info)
        throw std::logic_error(std::string("no such column in ") + table.sqlName);
    const QSet<QString> columns = readTableColumns(connection, QLatin1StringView(table.sqlName));
    if (columns.isEmpty() || columns.contains(QLatin1StringView(info->sqlName)))
        return;
    connection.execute(addColumnSql(table, *info));
}

void backfillMissingUuids(Connection &connection, const QString &table)
{
    fillUuids(connection, table, true, {});
}

void backfillUuids(Connection &connection, const QString &table,
                   std::initializer_list<ForeignUuid> references)
{
    std::vector<Reference> links;
    for (const ForeignUuid &reference : references)
        links.push_back({QLatin1StringView(reference.idColumn),
                         QLatin1StringView(reference.parentTable),
                         QLatin1StringView(reference.uuidColumn)});
    fillUuids(connection, table, true, links);
}

void backfillForeignUuid(Connection &connection, const QString &childTable, const QString &idColumn,
                         const QString &parentTable, const QString &uuidColumn)
{
    fillUuids(connection, childTable, false, {{idColumn, parentTable, uuidColumn}});
}

void renameDuplicateInvoiceNumbers(Connection &connection)
{
    const QSet<QString> columns = readTableColumns(connection, QStringLiteral("invoices"));
    if (!hasAll(columns, {u"invoice_number", u"invoice_type", u"deleted_at"}))
        return;
    const QLatin1StringView orderKey = columns.contains(QStringLiteral("created_at"))
                                           ? QLatin1StringView("created_at")
                                           : QLatin1StringView("id");
    connection.execute(
        QLatin1StringView(
            "UPDATE invoices SET invoice_number = invoices.invoice_number || "
            "'-DUP' || (ranked.rn - 1) FROM (SELECT id, rn FROM (SELECT id, "
            "ROW_NUMBER() OVER (PARTITION BY invoice_number, invoice_type ORDER BY ") +
        orderKey +
        QLatin1StringView(" DESC, id DESC) AS rn FROM invoices WHERE deleted_at IS NULL) "
                          "WHERE rn > 1) AS ranked WHERE invoices.id = ranked.id"));
}

void seedDocumentCountersFromInvoices(Connection &connection)
{
    if (!hasAll(readTableColumns(connection, QStringLiteral("invoices")),
                {u"invoice_number", u"invoice_type", u"deleted_at"}))
        return;
    if (readTableColumns(connection, QStringLiteral("document_counters")).isEmpty())
        return;
    // An upsert keeping the larger number rather than a plain insert: an upgrade interrupted
    // after this statement runs it again over the counters it wrote the first time.
    connection.execute(QStringLiteral(
        "INSERT INTO document_counters (fy, doc_type, last_number) "
        "SELECT fy, doc_type, MAX(seq) FROM ("
        "SELECT substr(invoice_number, instr(invoice_number, '/') - 7, 7) AS fy, "
        "CASE invoice_type WHEN 'sales_return' THEN 'credit_note' ELSE 'invoice' END AS doc_type, "
        "CAST(substr(invoice_number, instr(invoice_number, '/') + 1) AS INTEGER) AS seq "
        "FROM invoices WHERE deleted_at IS NULL AND invoice_type IN ('sales', 'sales_return') "
        "AND instr(invoice_number, '/') >= 8) WHERE true GROUP BY fy, doc_type "
        "ON CONFLICT (fy, doc_type) DO UPDATE SET "
        "last_number = MAX(last_number, excluded.last_number)"));
}

void seedDocumentCountersFromProfile(Connection &connection)
{
    const QSet<QString> columns = readTableColumns(connection, QStringLiteral("company_profile"));
    if (columns.isEmpty() ||
        readTableColumns(connection, QStringLiteral("document_counters")).isEmpty())
        return;
    const QLatin1StringView liveFilter = columns.contains(QStringLiteral("deleted_at"))
                                             ? QLatin1StringView("deleted_at IS NULL AND ")
                                             : QLatin1StringView("");
    const auto seed = [&](QLatin1StringView fyColumn, QLatin1StringView docType,
                          QLatin1StringView numberColumn) {
        if (!columns.contains(fyColumn) || !columns.contains(numberColumn))
            return;
        connection.execute(
            QLatin1StringView("INSERT INTO document_counters (fy, doc_type, last_number) SELECT ") +
            fyColumn + QLatin1StringView(", '") + docType + QLatin1StringView("', ") +
            numberColumn + QLatin1StringView(" FROM company_profile WHERE ") + liveFilter +
            fyColumn +
            QLatin1StringView(" <> '' LIMIT 1 ON CONFLICT (fy, doc_type) DO UPDATE SET "
                              "last_number = MAX(last_number, excluded.last_number)"));
    };
    seed(QLatin1StringView("current_fy"), QLatin1StringView("invoice"),
         QLatin1StringView("last_invoice_number"));
    seed(QLatin1StringView("credit_note_fy"), QLatin1StringView("credit_note"),
         QLatin1StringView("last_credit_note_number"));
}

void backfillOpeningStockMovements(Connection &connection)
{
    if (!hasAll(readTableColumns(connection, QStringLiteral("items")),
                {u"uuid", u"opening_stock_milli", u"current_stock_milli", u"is_service"}))
        return;
    if (readTableColumns(connection, QStringLiteral("stock_movements")).isEmpty())
        return;
    const std::vector<SqlRow> items = connection.query(QStringLiteral(
        "SELECT i.uuid AS uuid, i.current_stock_milli - i.opening_stock_milli AS delta "
        "FROM items AS i WHERE i.is_service = 0 "
        "AND i.current_stock_milli <> i.opening_stock_milli AND i.uuid IS NOT NULL "
        "AND NOT EXISTS (SELECT 1 FROM stock_movements AS m WHERE m.deleted_at IS NULL "
        "AND m.item_uuid = i.uuid AND m.reason = 'opening_baseline')"));
    if (items.empty())
        return;
    connection.transaction([&] {
        for (const SqlRow &item : items) {
            const std::int64_t now = nowUtcMillis();
            connection.execute(
                QStringLiteral("INSERT INTO stock_movements (uuid, item_uuid, base_quantity_milli, "
                               "movement_type, source_invoice_uuid, reason, created_at, "
                               "updated_at, deleted_at) "
                               "VALUES (?, ?, ?, 'opening', NULL, 'opening_baseline', ?, ?, NULL)"),
                {newUuidV7(), item.text(u"uuid"), item.intValue(u"delta"), now, now});
        }
    });
}

void rebuildDocumentNumberIndex(Connection &connection)
{
    if (readTableColumns(connection, QStringLiteral("documents")).isEmpty())
        return;
    connection.execute(QStringLiteral("DROP INDEX IF EXISTS idx_documents_number_live"));
    connection.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_documents_number_live ON documents(doc_number, doc_type)"));
}

} // namespace tarsin
