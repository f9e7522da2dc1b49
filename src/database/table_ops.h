#pragma once

// The operations every table with the common columns (id, deleted_at, updated_at) shares,
// written once over its descriptor. Identifiers come only from the descriptors; every value is
// bound. A table without those columns is refused with std::invalid_argument.

#include "database/connection.h"
#include "records/column_map.h"
#include "shared/clock.h"

#include <optional>
#include <utility>
#include <vector>

namespace tarsin {

// Which rows a look-up by id may see: live, soft-deleted (in the recycle bin) or either.
enum class RowVisibility { Live, Hidden, Any };

// SELECT * of the row with that id (bound as the one argument), if it has that visibility.
QString selectByIdSql(const TableInfo &table, RowVisibility visibility);

template <class Row> std::optional<Row> firstRow(std::vector<Row> rows)
{
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

template <class Table>
std::optional<typename Table::Row> selectOne(Connection &connection, const QString &sql,
                                             const SqlArgs &args = {})
{
    return firstRow(connection.select<Table>(sql, args));
}

template <class Table>
std::optional<typename Table::Row> fetchLive(Connection &connection, std::int64_t id)
{
    return selectOne<Table>(connection, selectByIdSql(Table::info(), RowVisibility::Live), {id});
}

template <class Table>
std::optional<typename Table::Row> fetchHidden(Connection &connection, std::int64_t id)
{
    return selectOne<Table>(connection, selectByIdSql(Table::info(), RowVisibility::Hidden), {id});
}

template <class Table>
std::optional<typename Table::Row> fetchIncludingHidden(Connection &connection, std::int64_t id)
{
    return selectOne<Table>(connection, selectByIdSql(Table::info(), RowVisibility::Any), {id});
}

// Stamps deleted_at and updated_at with `now`; false when no live row has that id.
bool softDelete(Connection &connection, const TableInfo &table, std::int64_t id,
                std::int64_t now = nowUtcMillis());
// Clears deleted_at and stamps updated_at; false when no soft-deleted row has that id.
bool restore(Connection &connection, const TableInfo &table, std::int64_t id,
             std::int64_t now = nowUtcMillis());

// The same for the live rows whose `column` holds `owner` (the lines of a bill...); returns
// the number changed.
int softDeleteRowsOf(Connection &connection, const TableInfo &table, const char *column,
                     const SqlArg &owner, std::int64_t now);
// Brings back only the rows deleted together with their owner, at `deletedAt`.
int restoreRowsDeletedWith(Connection &connection, const TableInfo &table, const char *column,
                           const SqlArg &owner, std::int64_t deletedAt, std::int64_t now);

// Writes the present columns plus updated_at (from the clock) to the live row; false when
// there is none.
bool updateLiveRow(Connection &connection, ColumnMap columns, std::int64_t id);
template <class ChangeSet>
bool updateLive(Connection &connection, std::int64_t id, const ChangeSet &changes)
{
    return updateLiveRow(connection, changes.toColumns(), id);
}

// The (table, column) pairs whose descriptors declare REFERENCES <table> (id), and the few
// uses the schema leaves undeclared (a recurring template's party and items).
std::vector<std::pair<const TableInfo *, const ColumnInfo *>>
columnsReferringTo(const TableInfo &table);
// Rows of any table that refer to the row by id, soft-deleted ones included.
std::int64_t countReferences(Connection &connection, const TableInfo &table, std::int64_t id);
// Deletes a soft-deleted row that nothing refers to; false when it is live, missing or used.
bool purgeIfUnreferenced(Connection &connection, const TableInfo &table, std::int64_t id);

} // namespace tarsin
