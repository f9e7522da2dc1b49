/*
 * Builds the SQL that deletes, restores, updates and purges rows of a table known only through its
 * descriptor. A row is live while deleted_at is NULL; the soft-delete and restore statements test
 * that state in their WHERE clause, so a repeat changes nothing. Purging goes further:
 * columnsReferringTo finds the columns that can point at the table, countReferences counts the
 * rows in them, and purgeIfUnreferenced deletes only when that count is zero.
 */
#include "database/table_ops.h"

#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tarsin {

namespace {

// The name goes in unescaped, so it must come from a descriptor and not from input.
QString quotedTableOps(const char *name)
{
    return QLatin1Char('"') + QLatin1StringView(name) + QLatin1Char('"');
}

// The table's name, once it is known to carry the columns these operations use.
QString softDeletable(const TableInfo &table)
{
    for (const char *name : {"id", "deleted_at", "updated_at"}) {
        if (!table.column(QLatin1StringView(name))) {
            throw std::invalid_argument(std::string(table.sqlName) + " has no column " + name);
        }
    }
    return quotedTableOps(table.sqlName);
}

QString columnOf(const TableInfo &table, const char *name)
{
    const ColumnInfo *column = table.column(QLatin1StringView(name));
    if (!column)
        throw std::invalid_argument(std::string(table.sqlName) + " has no column " + name);
    // The descriptor's own spelling goes into the SQL, not the text the caller passed.
    return quotedTableOps(column->sqlName);
}

} // namespace

QString selectByIdSql(const TableInfo &table, RowVisibility visibility)
{
    QString sql = QLatin1StringView("SELECT * FROM ") + softDeletable(table) +
                  QLatin1StringView(" WHERE id = ?");
    switch (visibility) {
    case RowVisibility::Live:
        sql += QLatin1StringView(" AND deleted_at IS NULL");
        break;
    case RowVisibility::Hidden:
        sql += QLatin1StringView(" AND deleted_at IS NOT NULL");
        break;
    case RowVisibility::Any:
        break;
    }
    return sql;
}

bool softDelete(Connection &connection, const TableInfo &table, std::int64_t id, std::int64_t now)
{
    // Both stamps get the same value. The IS NULL test keeps the first deletion time when a row is
    // deleted again, and restoreRowsDeletedWith depends on that time.
    return connection.execute(QLatin1StringView("UPDATE ") + softDeletable(table) +
                                  QLatin1StringView(" SET deleted_at = ?, updated_at = ? "
                                                    "WHERE id = ? AND deleted_at IS NULL"),
                              {now, now, id}) > 0;
}

bool restore(Connection &connection, const TableInfo &table, std::int64_t id, std::int64_t now)
{
    // This clears the old deleted_at, so a caller that also wants the dependent rows back must
    // read that time first and pass it to restoreRowsDeletedWith.
    return connection.execute(QLatin1StringView("UPDATE ") + softDeletable(table) +
                                  QLatin1StringView(" SET deleted_at = NULL, updated_at = ? "
                                                    "WHERE id = ? AND deleted_at IS NOT NULL"),
                              {now, id}) > 0;
}

int softDeleteRowsOf(Connection &connection, const TableInfo &table, const char *column,
                     const SqlArg &owner, std::int64_t now)
{
    // Pass the same now as for the owner, or the rows cannot later be matched to its deletion.
    // Rows deleted earlier keep their own stamp.
    return connection.execute(QLatin1StringView("UPDATE ") + softDeletable(table) +
                                  QLatin1StringView(" SET deleted_at = ?, updated_at = ? WHERE ") +
                                  columnOf(table, column) +
                                  QLatin1StringView(" = ? AND deleted_at IS NULL"),
                              {now, now, owner});
}

int restoreRowsDeletedWith(Connection &connection, const TableInfo &table, const char *column,
                           const SqlArg &owner, std::int64_t deletedAt, std::int64_t now)
{
    // If one line was removed at 100 and the bill with its other lines at 200, a deletedAt of 200
    // brings back those others and leaves the first deleted. The bound values follow the
    // placeholders, not the parameter order.
    return connection.execute(QLatin1StringView("UPDATE ") + softDeletable(table) +
                                  QLatin1StringView(" SET deleted_at = NULL, updated_at = ? "
                                                    "WHERE ") +
                                  columnOf(table, column) +
                                  QLatin1StringView(" = ? AND deleted_at = ?"),
                              {now, owner, deletedAt});
}

bool updateLiveRow(Connection &connection, ColumnMap columns, std::int64_t id)
{
    // Called only for its check, which throws if a needed column is absent; the returned name is
    // not used.
    softDeletable(columns.table());
    columns.set(u"updated_at", nowUtcMillis());
    return updateRows(connection, columns, QStringLiteral("id = ? AND deleted_at IS NULL"), {id}) >
           0;
}

std::vector<std::pair<const TableInfo *, const ColumnInfo *>>
columnsReferringTo(const TableInfo &table)
{
    // Compared as exact text, spacing included: for parties it is "REFERENCES parties (id)". A
    // constraint with anything added, such as an ON DELETE clause, would not match.
    const QString target = QLatin1StringView("REFERENCES ") + QLatin1StringView(table.sqlName) +
                           QLatin1StringView(" (id)");
    // Uses the schema does not declare as foreign keys: a recurring template still bills its
    // party and items, and its next run would fail on a purged one.
    struct Use
    {
        const char *table;
        const char *column;
        const char *target;
    };
    static constexpr Use undeclared[] = {
        {"invoice_templates", "party_id", "parties"},
        {"invoice_template_lines", "item_id", "items"},
    };
    std::vector<std::pair<const TableInfo *, const ColumnInfo *>> found;
    for (const TableInfo *other : allTables()) {
        // Taken by reference because the address of the column goes into the result.
        for (const ColumnInfo &column : other->columns) {
            const bool declared =
                column.constraint && QLatin1StringView(column.constraint) == target;
            const bool listed =
                std::any_of(std::begin(undeclared), std::end(undeclared), [&](const Use &use) {
                    return qstrcmp(use.target, table.sqlName) == 0 &&
                           qstrcmp(use.table, other->sqlName) == 0 &&
                           qstrcmp(use.column, column.sqlName) == 0;
                });
            if (declared || listed)
                found.emplace_back(other, &column);
        }
    }
    return found;
}

std::int64_t countReferences(Connection &connection, const TableInfo &table, std::int64_t id)
{
    // Counts uses rather than rows: a row that refers to the id through two columns adds 2.
    std::int64_t total = 0;
    for (const auto &[other, column] : columnsReferringTo(table)) {
        const SqlValue n = connection.queryValue(
            QLatin1StringView("SELECT COUNT(*) FROM ") + quotedTableOps(other->sqlName) +
                QLatin1StringView(" WHERE ") + quotedTableOps(column->sqlName) +
                QLatin1StringView(" = ?"),
            {id});
        if (const auto *count = std::get_if<std::int64_t>(&n))
            total += *count;
    }
    return total;
}

bool purgeIfUnreferenced(Connection &connection, const TableInfo &table, std::int64_t id)
{
    // Checked before the transaction opens, so an unsuitable table throws with nothing to roll
    // back.
    const QString name = softDeletable(table);
    // Look-up, count and delete together, so a use added in between cannot reach the
    // foreign-key check as a raw failure.
    return connection.transaction([&] {
        const auto hidden =
            connection.queryOne(QLatin1StringView("SELECT id FROM ") + name +
                                    QLatin1StringView(" WHERE id = ? AND deleted_at IS NOT NULL"),
                                {id});
        // Deleted rows that refer to this one hold it back too. An item used by a single
        // soft-deleted invoice line counts 1 and stays.
        if (!hidden || countReferences(connection, table, id) > 0)
            return false;
        return connection.execute(QLatin1StringView("DELETE FROM ") + name +
                                      QLatin1StringView(" WHERE id = ?"),
                                  {id}) > 0;
    });
}

} // namespace tarsin
