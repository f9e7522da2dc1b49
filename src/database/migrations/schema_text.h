#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace tarsin {

class Connection;
struct ColumnInfo;
struct TableInfo;

// "CREATE TABLE IF NOT EXISTS ..." for a table, from its description.
QString createTableSql(const TableInfo &table);
// One column definition: "name" TYPE NOT NULL DEFAULT x constraint.
QString columnDefinitionSql(const ColumnInfo &column);
// "ALTER TABLE ... ADD COLUMN ..." with the column's current definition.
QString addColumnSql(const TableInfo &table, const ColumnInfo &column);

// The names of a table's columns; empty when the table does not exist.
QSet<QString> readTableColumns(Connection &connection, const QString &table);
// Runs an index statement when its table and every named column exist.
void createIndexIfColumnsExist(Connection &connection, const QString &table,
                               const QStringList &columns, const QString &statement);

} // namespace tarsin
