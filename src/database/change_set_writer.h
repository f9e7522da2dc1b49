#pragma once

#include "database/sql_arg.h"
#include "records/column_map.h"

#include <QString>

#include <vector>

namespace tarsin {

class Connection;
struct TableInfo;

struct IntegrityFailure
{
    QString field;
    QString reason;
};

// The check every write through a table runs first: nulls in NOT NULL columns, and on insert
// the required columns that are absent. Failures come in column order.
std::vector<IntegrityFailure> checkIntegrity(const ColumnMap &columns, bool isInsert);

// Refuses (InvalidDataException) a change set that fails the check; nothing is written.
void assertIntegrity(const ColumnMap &columns, bool isInsert);

// Inserts one row, computing the client defaults of absent columns; returns the new id.
std::int64_t insertRow(Connection &connection, const ColumnMap &columns);
// Updates the rows that `where` selects (SQL after WHERE, with its own arguments); returns
// the number changed. An empty map writes nothing and returns 0.
int updateRows(Connection &connection, const ColumnMap &columns, const QString &where,
               const SqlArgs &whereArgs);

// Typed faces over any change set type.
template <class ChangeSet> std::int64_t insert(Connection &connection, const ChangeSet &changes)
{
    return insertRow(connection, changes.toColumns());
}
template <class ChangeSet>
int update(Connection &connection, const ChangeSet &changes, const QString &where,
           const SqlArgs &whereArgs)
{
    return updateRows(connection, changes.toColumns(), where, whereArgs);
}

} // namespace tarsin
