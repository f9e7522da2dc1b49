/*
 * Turns table descriptions into SQL text and asks the open file which columns it really has. One
 * column definition serves both CREATE TABLE and ALTER TABLE, so a column added later is declared
 * just as in a new table. The text builders touch no database; the caller executes their result,
 * while the two functions taking a connection run statements themselves.
 */
#include "database/migrations/schema_text.h"

#include "database/connection.h"
#include "records/table_info.h"

namespace tarsin {

QString columnDefinitionSql(const ColumnInfo &column)
{
    const QString name = QLatin1StringView(column.sqlName);
    QString sql = QLatin1Char('"') + name + QLatin1Char('"') +
                  (column.type == ColumnType::Text ? QLatin1StringView(" TEXT")
                                                   : QLatin1StringView(" INTEGER")) +
                  (column.nullable ? QLatin1StringView(" NULL") : QLatin1StringView(" NOT NULL"));
    // The default is pasted in as SQL, so a text default must carry its own quotes.
    if (column.sqlDefault)
        sql += QLatin1StringView(" DEFAULT ") + QLatin1StringView(column.sqlDefault);
    if (column.constraint)
        sql += QLatin1Char(' ') + QLatin1StringView(column.constraint);
    // Booleans are stored as INTEGER, so this check alone limits them: a column "a" ends with
    // CHECK ("a" IN (0, 1)).
    if (column.type == ColumnType::Boolean)
        sql += QLatin1StringView(" CHECK (\"") + name + QLatin1StringView("\" IN (0, 1))");
    return sql;
}

QString createTableSql(const TableInfo &table)
{
    QString sql = QLatin1StringView("CREATE TABLE IF NOT EXISTS \"") +
                  QLatin1StringView(table.sqlName) + QLatin1StringView("\" (");
    bool first = true;
    bool keyIsAutoincrement = false;
    for (const ColumnInfo &column : table.columns) {
        if (!first)
            sql += QLatin1StringView(", ");
        first = false;
        sql += columnDefinitionSql(column);
        keyIsAutoincrement = keyIsAutoincrement || column.isAutoincrement();
    }
    // SQLite accepts AUTOINCREMENT only within the column's own PRIMARY KEY clause, and a second
    // key clause would be an error.
    if (!keyIsAutoincrement && !table.primaryKey.empty()) {
        sql += QLatin1StringView(", PRIMARY KEY (");
        for (std::size_t i = 0; i < table.primaryKey.size(); ++i) {
            if (i > 0)
                sql += QLatin1StringView(", ");
            // The key holds positions in table.columns, so {0, 2} names the first and third
            // columns.
            sql += QLatin1Char('"') +
                   QLatin1StringView(
                       table.columns[static_cast<std::size_t>(table.primaryKey[i])].sqlName) +
                   QLatin1Char('"');
        }
        sql += QLatin1Char(')');
    }
    return sql + QLatin1StringView(");");
}

// SQLite refuses to add a NOT NULL column without a non-null default.
QString addColumnSql(const TableInfo &table, const ColumnInfo &column)
{
    return QLatin1StringView("ALTER TABLE \"") + QLatin1StringView(table.sqlName) +
           QLatin1StringView("\" ADD COLUMN ") + columnDefinitionSql(column) + QLatin1Char(';');
}

QSet<QString> readTableColumns(Connection &connection, const QString &table)
{
    // PRAGMA arguments cannot be bound; table names here come only from fixed lists.
    QSet<QString> names;
    QString quoted = table;
    quoted.replace(QLatin1Char('\''), QLatin1StringView("''"));
    for (const SqlRow &row : connection.query(QLatin1StringView("PRAGMA table_info('") + quoted +
                                              QLatin1StringView("')")))
        names.insert(row.text(u"name"));
    return names;
}

void createIndexIfColumnsExist(Connection &connection, const QString &table,
                               const QStringList &columns, const QString &statement)
{
    const QSet<QString> existing = readTableColumns(connection, table);
    if (existing.isEmpty())
        return;
    // The statement is not parsed, so the list must name every column it uses.
    for (const QString &column : columns) {
        if (!existing.contains(column))
            return;
    }
    connection.execute(statement);
}

} // namespace tarsin
