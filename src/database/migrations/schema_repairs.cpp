#include "database/migrations/schema_repairs.h"

#include "database/connection.h"
#include "database/database_error.h"
#include "database/migrations/schema_creation.h"
#include "database/migrations/schema_text.h"
#include "database/sql_cursor.h"
#include "records/table_info.h"
#include "shared/clock.h"
#include "shared/random_source.h"
#include "shared/uuid.h"

#include <QSet>
#include <QStringList>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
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
// own. The uuids are made a pool at a time, their random bytes drawn from the secure source in
// one call (drawn per uuid, the rewrite of a large table waited on the system for every row)
// and the clock read once per pool: a pool lasts a few milliseconds of a fill at most, and
// its rows may share it. Each pool is handed out in ascending order. Every uuid is as random
// as drawn, and the rows of a large table, given theirs in rowid order, hold them in key order,
// which the sort of each uuid index made afterwards merges with half the comparisons.
struct UuidSource
{
    // A uuid as two big-endian words: sorted as words, the pools compare as their texts do
    // (lowercase hexadecimal digits sort as their values), at a fraction of a byte-wise compare.
    struct Words
    {
        std::uint64_t high;
        std::uint64_t low;
        bool operator<(const Words &other) const
        {
            return high != other.high ? high < other.high : low < other.low;
        }
    };
    std::vector<Words> pool;
    std::size_t next = 0;
    std::size_t nextSize = 64; // grows to the largest pool as a fill goes on
};

void refill(UuidSource &source)
{
    constexpr std::size_t largestPool = 4096;
    const auto millis = static_cast<std::uint64_t>(nowUtcMillis());
    std::vector<std::uint8_t> random(source.nextSize * 10);
    fillSecureRandom(random.data(), random.size());
    source.pool.resize(source.nextSize);
    for (std::size_t n = 0; n < source.pool.size(); ++n) {
        std::array<std::uint8_t, 16> bytes;
        for (int i = 0; i < 6; ++i)
            bytes[i] = static_cast<std::uint8_t>(millis >> (8 * (5 - i)));
        std::memcpy(bytes.data() + 6, random.data() + n * 10, 10);
        bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x70);
        bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
        source.pool[n] = {qFromBigEndian<quint64>(bytes.data()),
                          qFromBigEndian<quint64>(bytes.data() + 8)};
    }
    std::sort(source.pool.begin(), source.pool.end());
    source.next = 0;
    source.nextSize = std::min(source.nextSize * 2, largestPool);
}

void newUuidFunction(sqlite3_context *context, int, sqlite3_value **)
{
    auto *source = static_cast<UuidSource *>(sqlite3_user_data(context));
    if (source->next == source->pool.size())
        refill(*source);
    const UuidSource::Words &words = source->pool[source->next++];
    static const char digits[] = "0123456789abcdef";
    char text[36];
    int at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        const auto byte =
            static_cast<unsigned>((i < 8 ? words.high : words.low) >> (8 * (7 - i % 8))) & 0xff;
        text[at++] = digits[byte >> 4];
        text[at++] = digits[byte & 0x0f];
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

// One column the fill gives a value where it has none: the assignment of the UPDATE, or the
// value and the parent's join of a copy over alias "r".
struct Fill
{
    QString assignment;
    QString column;
    QString copied;
    QString join;
    QString needed;
};

// Thrown inside the copy's savepoint when the copied table would not end as the UPDATE
// leaves it, so that the savepoint takes the copy back and the UPDATE runs instead.
struct CopyRefused
{
};

qint64 rowCountEstimate(Connection &connection, const QString &table)
{
    const SqlValue last =
        connection.queryValue(QLatin1StringView("SELECT max(rowid) FROM ") + table);
    const auto *rowid = std::get_if<std::int64_t>(&last);
    return rowid ? *rowid : 0;
}

// The name a table filled by a copy stands under until the end of the upgrade.
QString replacedName(const QString &table)
{
    return table + QLatin1StringView("_before_copy");
}

// Drops a table whose rows live on in its copy without writing zeros over its pages first (the
// secure deletion this build of SQLite does by default): nothing in them is gone from the book.
void dropWithoutZeroing(Connection &connection, const QString &table)
{
    const SqlValue secure = connection.queryValue(QStringLiteral("PRAGMA secure_delete"));
    connection.execute(QStringLiteral("PRAGMA secure_delete = FAST"));
    const auto restore = [&] {
        const std::int64_t level = std::get<std::int64_t>(secure);
        connection.execute(QStringLiteral("PRAGMA secure_delete = ") +
                           (level == 2 ? QStringLiteral("FAST") : QString::number(level)));
    };
    try {
        connection.execute(QLatin1StringView("DROP TABLE \"") + table + QLatin1Char('"'));
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Every schema entry but those of `table` and the table it replaces, to tell that renaming the
// table aside changed no other entry's text.
std::vector<SqlRow> otherSchemaEntries(Connection &connection, const QString &table)
{
    return connection.query(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name NOT IN (?, ?) "
                       "ORDER BY rowid"),
        {table, replacedName(table)});
}

bool sameEntries(const std::vector<SqlRow> &a, const std::vector<SqlRow> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (const char16_t *column : {u"type", u"name", u"sql"}) {
            if (a[i].value(column) != b[i].value(column))
                return false;
        }
    }
    return true;
}

// A large table is filled by a copy rather than an UPDATE: built in rowid order, the copy
// fills its pages once at the end of the file, where the UPDATE grows every row in place,
// splits nearly every page and journals every page the table had; and a join walks along
// each parent where a subquery looks it up afresh for every row. The table is renamed aside
// and made again from its exact text, its sequence and its indexes, so the file ends as the
// UPDATE leaves it. The table renamed aside is dropped only when the upgrade has made
// everything else (dropTablesReplacedByCopies): its pages, taken again sooner, would each
// have been saved to the journal before being written over, and free at the end they are
// written nowhere. A table the copy could not bring back exactly (a text or key of another
// shape, a file with triggers or views, foreign keys enforced) keeps the UPDATE.
bool fillByCopy(Connection &connection, const QString &table, const std::vector<Fill> &fills)
{
    constexpr qint64 smallestCopied = 5000;
    if (rowCountEstimate(connection, table) < smallestCopied)
        return false;
    const QString aside = replacedName(table);
    const QString head = QLatin1StringView("CREATE TABLE \"") + table + QLatin1StringView("\" (");
    const auto text = connection.queryOne(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    // The rowid must be the table's own "id" key, which the copy carries over.
    const SqlValue keyedById = connection.queryValue(
        QStringLiteral("SELECT count(*) = 1 AND max(name) = 'id' AND upper(max(type)) = "
                       "'INTEGER' FROM pragma_table_info(?) WHERE pk > 0"),
        {table});
    const SqlValue others = connection.queryValue(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view') "
                       "OR name = ?"),
        {aside});
    const SqlValue enforced = connection.queryValue(QStringLiteral("PRAGMA foreign_keys"));
    if (!text || !text->text(u"sql").startsWith(head) ||
        text->text(u"sql").contains(QLatin1StringView("WITHOUT ROWID"), Qt::CaseInsensitive) ||
        std::get<std::int64_t>(keyedById) != 1 || std::get<std::int64_t>(others) != 0 ||
        std::get<std::int64_t>(enforced) != 0)
        return false;
    const QString sql = text->text(u"sql");
    try {
        connection.transaction([&] {
            const std::vector<SqlRow> indexes = connection.query(
                QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                               "tbl_name = ? AND sql IS NOT NULL ORDER BY rowid"),
                {table});
            const bool counted =
                connection
                    .queryOne(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = "
                                             "'sqlite_sequence'"))
                    .has_value();
            const std::optional<SqlRow> sequence =
                counted
                    ? connection.queryOne(
                          QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table})
                    : std::nullopt;
            QStringList values;
            QString joins;
            for (const SqlRow &column : connection.query(
                     QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"),
                     {table})) {
                const QString name = column.text(u"name");
                QString value = QLatin1StringView("r.\"") + name + QLatin1Char('"');
                for (const Fill &fill : fills) {
                    if (fill.column == name)
                        value = fill.copied;
                }
                values << value;
            }
            for (const Fill &fill : fills)
                joins += fill.join;
            // Its indexes go with it and are made again on the copy under their own names.
            for (const SqlRow &index : indexes)
                connection.execute(QLatin1StringView("DROP INDEX \"") + index.text(u"name") +
                                   QLatin1Char('"'));
            const std::vector<SqlRow> before = otherSchemaEntries(connection, table);
            // The legacy rename touches the table's own entries only: the references to it in
            // other tables' text (which foreign keys, off here, would follow) stay as they are.
            const SqlValue legacy =
                connection.queryValue(QStringLiteral("PRAGMA legacy_alter_table"));
            connection.execute(QStringLiteral("PRAGMA legacy_alter_table = ON"));
            try {
                connection.execute(QLatin1StringView("ALTER TABLE \"") + table +
                                   QLatin1StringView("\" RENAME TO \"") + aside + QLatin1Char('"'));
            } catch (...) {
                connection.execute(QStringLiteral("PRAGMA legacy_alter_table = ") +
                                   QString::number(std::get<std::int64_t>(legacy)));
                throw;
            }
            connection.execute(QStringLiteral("PRAGMA legacy_alter_table = ") +
                               QString::number(std::get<std::int64_t>(legacy)));
            if (!sameEntries(before, otherSchemaEntries(connection, table)))
                throw CopyRefused{};
            connection.execute(sql);
            connection.execute(
                QLatin1StringView("INSERT INTO \"") + table + QLatin1StringView("\" SELECT ") +
                values.join(QLatin1StringView(", ")) + QLatin1StringView(" FROM \"") + aside +
                QLatin1StringView("\" AS r") + joins + QLatin1StringView(" ORDER BY r.rowid"));
            for (const SqlRow &index : indexes)
                connection.execute(index.text(u"sql"));
            if (counted) {
                connection.execute(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"),
                                   {table});
                if (sequence)
                    connection.execute(
                        QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                        {table, sequence->intValue(u"seq")});
            }
        });
    } catch (const CopyRefused &) {
        return false;
    }
    return true;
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
    std::vector<Fill> fills;
    if (ownUuid && columns.contains(QStringLiteral("uuid"))) {
        fills.push_back({QStringLiteral("uuid = coalesce(uuid, tarsin_new_uuid_v7())"),
                         QStringLiteral("uuid"),
                         QStringLiteral("coalesce(r.uuid, tarsin_new_uuid_v7())"), QString(),
                         QStringLiteral("uuid IS NULL")});
    }
    for (const Reference &reference : references) {
        const QSet<QString> parent = readTableColumns(connection, reference.parentTable);
        if (!columns.contains(reference.idColumn) || !columns.contains(reference.uuidColumn) ||
            !parent.contains(QStringLiteral("uuid")))
            continue;
        // A parent that no longer exists yields NULL: the reference stays without a uuid.
        const QString alias = QStringLiteral("p%1").arg(fills.size());
        fills.push_back(
            {reference.uuidColumn + QLatin1StringView(" = coalesce(") + reference.uuidColumn +
                 QLatin1StringView(", (SELECT p.uuid FROM ") + reference.parentTable +
                 QLatin1StringView(" AS p WHERE p.id = ") + table + QLatin1Char('.') +
                 reference.idColumn + QLatin1StringView("))"),
             reference.uuidColumn,
             QLatin1StringView("coalesce(r.") + reference.uuidColumn + QLatin1StringView(", ") +
                 alias + QLatin1StringView(".uuid)"),
             QLatin1StringView(" LEFT JOIN ") + reference.parentTable + QLatin1StringView(" AS ") +
                 alias + QLatin1StringView(" ON ") + alias + QLatin1StringView(".id = r.") +
                 reference.idColumn,
             QLatin1Char('(') + reference.idColumn + QLatin1StringView(" IS NOT NULL AND ") +
                 reference.uuidColumn + QLatin1StringView(" IS NULL)")});
    }
    if (fills.empty())
        return;
    registerUuidFunction(connection);
    if (fillByCopy(connection, table, fills))
        return;
    QStringList assignments;
    QStringList needed;
    for (const Fill &fill : fills) {
        assignments << fill.assignment;
        needed << fill.needed;
    }
    connection.execute(QLatin1StringView("UPDATE ") + table + QLatin1StringView(" SET ") +
                       assignments.join(QLatin1StringView(", ")) + QLatin1StringView(" WHERE ") +
                       needed.join(QLatin1StringView(" OR ")));
}

} // namespace

void dropTablesReplacedByCopies(Connection &connection)
{
    for (const SqlRow &row :
         connection.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                         "substr(name, -12) = '_before_copy'")))
        dropWithoutZeroing(connection, row.text(u"name"));
}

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

void makeLiveInvoiceNumbersUnique(Connection &connection)
{
    if (!hasAll(readTableColumns(connection, QStringLiteral("invoices")),
                {u"invoice_number", u"invoice_type", u"deleted_at"}))
        return;
    // The unique index finds duplicates with its own sort: nearly every shop has none and
    // keeps the index, and only one with duplicates pays for ranking every bill first.
    for (const IndexDefinition &index : schemaIndexes()) {
        if (qstrcmp(index.name, "idx_invoices_number_live") != 0)
            continue;
        try {
            connection.transaction([&] { connection.execute(createIndexSql(index)); });
            return;
        } catch (const DatabaseError &error) {
            if (!error.isUniqueViolation())
                throw;
        }
    }
    renameDuplicateInvoiceNumbers(connection);
}

void seedDocumentCountersFromInvoices(Connection &connection)
{
    if (!hasAll(readTableColumns(connection, QStringLiteral("invoices")),
                {u"invoice_number", u"invoice_type", u"deleted_at"}))
        return;
    if (readTableColumns(connection, QStringLiteral("document_counters")).isEmpty())
        return;
    // The year is the seven characters before the number's first '/', the sequence what follows
    // it. Worked out in SQL that is five function calls a bill and a sort of every bill to
    // group them; a number of plain ASCII with only digits after the '/' is read here in one
    // pass instead. A book holding any other number takes the statement, which says what such
    // a number counts for.
    std::map<std::pair<std::string, std::string>, std::int64_t> highest;
    bool plain = true;
    connection.eachRow(
        QStringLiteral("SELECT invoice_number, invoice_type, typeof(invoice_number) = 'text' "
                       "FROM invoices WHERE deleted_at IS NULL AND invoice_type IN ('sales', "
                       "'sales_return')"),
        {}, [&](const SqlCursor &row) {
            if (!plain)
                return;
            const QByteArrayView number = row.utf8At(0);
            if (row.intAt(2) == 0 || !std::all_of(number.begin(), number.end(), [](char c) {
                    return c > 0 && static_cast<unsigned char>(c) < 0x80;
                })) {
                plain = false;
                return;
            }
            const auto position = std::find(number.begin(), number.end(), '/') - number.begin();
            // No '/', or fewer than seven characters before it: the statement counts it nowhere.
            if (position < 7 || position == number.size())
                return;
            const QByteArrayView digits = number.sliced(position + 1);
            if (digits.isEmpty() || digits.size() > 18 ||
                !std::all_of(digits.begin(), digits.end(),
                             [](char c) { return c >= '0' && c <= '9'; })) {
                plain = false;
                return;
            }
            std::int64_t sequence = 0;
            for (const char digit : digits)
                sequence = sequence * 10 + (digit - '0');
            const std::string docType = row.utf8At(1) == QByteArrayView("sales_return")
                                            ? std::string("credit_note")
                                            : std::string("invoice");
            const auto [entry, added] = highest.try_emplace(
                {std::string(number.data() + position - 7, 7), docType}, sequence);
            if (!added)
                entry->second = std::max(entry->second, sequence);
        });
    // An upsert keeping the larger number rather than a plain insert: an upgrade interrupted
    // after this statement runs it again over the counters it wrote the first time.
    const QLatin1StringView keepLarger(" ON CONFLICT (fy, doc_type) DO UPDATE SET "
                                       "last_number = MAX(last_number, excluded.last_number)");
    if (!plain) {
        connection.execute(
            QLatin1StringView(
                "INSERT INTO document_counters (fy, doc_type, last_number) "
                "SELECT fy, doc_type, MAX(seq) FROM ("
                "SELECT substr(invoice_number, instr(invoice_number, '/') - 7, 7) AS fy, "
                "CASE invoice_type WHEN 'sales_return' THEN 'credit_note' ELSE 'invoice' END "
                "AS doc_type, "
                "CAST(substr(invoice_number, instr(invoice_number, '/') + 1) AS INTEGER) AS seq "
                "FROM invoices WHERE deleted_at IS NULL AND invoice_type IN ('sales', "
                "'sales_return') AND instr(invoice_number, '/') >= 8) WHERE true "
                "GROUP BY fy, doc_type") +
            keepLarger);
        return;
    }
    // In the order of the grouped statement, so the counters' rows stand in the same order.
    for (const auto &[key, sequence] : highest)
        connection.execute(
            QLatin1StringView("INSERT INTO document_counters (fy, doc_type, "
                              "last_number) VALUES (?, ?, ?)") +
                keepLarger,
            {QString::fromLatin1(key.first), QString::fromLatin1(key.second), sequence});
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
