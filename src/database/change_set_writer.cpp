/*
 * Checks a change set against its table's description and turns it into one parameterised INSERT
 * or UPDATE. Both writers run the check first, so a refused set throws before any SQL is built.
 * They then walk the table's columns rather than the map's entries, which keeps names, marks and
 * arguments in step and in a fixed order. The same set of columns therefore gives the same SQL
 * text, and the connection can reuse its prepared statement.
 */
#include "database/change_set_writer.h"

#include "database/connection.h"
#include "records/record_ops.h"
#include "records/table_info.h"
#include "shared/clock.h"
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"
#include "shared/uuid.h"

#include <cstring>

namespace tarsin {

// Gathers all failures instead of stopping at the first, so one message can list them. An explicit
// null in a NOT NULL column fails on insert and update alike; an absent column can fail only on
// insert, since an update leaves it untouched.
std::vector<IntegrityFailure> checkIntegrity(const ColumnMap &columns, bool isInsert)
{
    std::vector<IntegrityFailure> failures;
    for (const ColumnInfo &column : columns.table().columns) {
        const FieldValue *value = columns.find(column);
        if (value) {
            if (!column.nullable && std::holds_alternative<std::monostate>(*value)) {
                failures.push_back(
                    {QLatin1StringView(column.fieldName),
                     QStringLiteral("This column is not nullable and doesn't have a default "
                                    "value. Null fields thus can't be inserted.")});
            }
        } else if (isInsert && column.isRequiredOnInsert()) {
            failures.push_back({QLatin1StringView(column.fieldName),
                                QStringLiteral("This value was required, but isn't present")});
        }
    }
    return failures;
}

void assertIntegrity(const ColumnMap &columns, bool isInsert)
{
    // First, and on its own: the general message below would quote the whole text.
    for (const ColumnMap::Entry &entry : columns.entries()) {
        const auto *text = std::get_if<QString>(&entry.value);
        if (!text)
            continue;
        const QLatin1StringView column(entry.column->sqlName);
        const int limit = storedTextLimit(column);
        // A limit of 0 or less means no limit. The size counts UTF-16 units: with a limit of 100,
        // a text of 100 passes and one of 101 is refused, and most emoji count as two.
        if (limit > 0 && text->size() > limit)
            throw InvalidDataException(tooLongMessage(storedColumnLabel(column), limit));
    }
    const auto failures = checkIntegrity(columns, isInsert);
    if (failures.empty())
        return;
    QString message = QStringLiteral("Sorry, ") + changeSetToText(columns.table(), columns) +
                      QStringLiteral(" cannot be used for that because: \n");
    for (const auto &failure : failures)
        message += QStringLiteral("\u2022 ") + failure.field + QStringLiteral(": ") +
                   failure.reason + QLatin1Char('\n');
    throw InvalidDataException(message);
}

namespace {
QString quotedChangeSetWriter(const char *name)
{
    return QLatin1Char('"') + QLatin1StringView(name) + QLatin1Char('"');
}
} // namespace

std::int64_t insertRow(Connection &connection, const ColumnMap &columns)
{
    assertIntegrity(columns, true);
    const TableInfo &table = columns.table();
    QString names;
    QString marks;
    SqlArgs args;
    args.reserve(table.columns.size());
    for (const ColumnInfo &column : table.columns) {
        SqlArg arg;
        if (const FieldValue *value = columns.find(column)) {
            arg = SqlArg(*value);
        } else if (column.clientDefault == ClientDefault::Now) {
            // The version stamp can run ahead of the clock, so updated_at takes it while the other
            // Now columns take the plain time.
            const bool version = std::strcmp(column.sqlName, "updated_at") == 0;
            arg = SqlArg(static_cast<long long>(version ? connection.versionStamp(table.sqlName)
                                                        : nowUtcMillis()));
        } else if (column.clientDefault == ClientDefault::Uuid) {
            arg = SqlArg(newUuidV7());
        } else {
            // Leaving the column out lets SQLite apply the default declared in the schema, or
            // NULL. A required column cannot get here, as the check above has already refused its
            // absence.
            continue;
        }
        if (!names.isEmpty()) {
            names += QLatin1StringView(", ");
            marks += QLatin1StringView(", ");
        }
        names += quotedChangeSetWriter(column.sqlName);
        marks += QLatin1Char('?');
        args.push_back(std::move(arg));
    }
    QString sql = QLatin1StringView("INSERT INTO ") + quotedChangeSetWriter(table.sqlName);
    // SQLite has no form with an empty column list, so a row without a single value needs DEFAULT
    // VALUES.
    if (names.isEmpty())
        sql += QLatin1StringView(" DEFAULT VALUES");
    else
        sql += QLatin1StringView(" (") + names + QLatin1StringView(") VALUES (") + marks +
               QLatin1Char(')');
    connection.execute(sql, args);
    return connection.lastInsertRowId();
}

int updateRows(Connection &connection, const ColumnMap &columns, const QString &where,
               const SqlArgs &whereArgs)
{
    assertIntegrity(columns, false);
    // Without this, the statement would have an empty SET list, which is a syntax error.
    if (columns.isEmpty())
        return 0;
    const TableInfo &table = columns.table();
    QString sets;
    SqlArgs args;
    // Column order, whatever order a hand-built map was filled in.
    for (const ColumnInfo &column : table.columns) {
        const FieldValue *value = columns.find(column);
        if (!value)
            continue;
        if (!sets.isEmpty())
            sets += QLatin1StringView(", ");
        sets += quotedChangeSetWriter(column.sqlName) + QLatin1StringView(" = ?");
        args.emplace_back(*value);
    }
    // The SET marks stand before the WHERE marks, so their arguments go first: with two columns
    // set and one where argument, the third value belongs to the condition. The condition should
    // use plain ? marks, because a numbered ?1 would pick up the first SET value.
    args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    QString sql = QLatin1StringView("UPDATE ") + quotedChangeSetWriter(table.sqlName) +
                  QLatin1StringView(" SET ") + sets;
    // An empty condition updates every row of the table.
    if (!where.isEmpty())
        sql += QLatin1StringView(" WHERE ") + where;
    return connection.execute(sql, args);
}

} // namespace tarsin
