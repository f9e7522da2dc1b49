#pragma once

// The generic operations every table's records and change sets are built on. They work
// over the table's descriptor, so each exists once for all 31 tables.

#include "records/column_map.h"
#include "records/sql_row.h"
#include "records/table_info.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <span>

namespace tarsin {

TableInfo makeTableInfo(const char *sqlName, const char *rowName, const char *changeSetName,
                        std::span<const ColumnInfo> columns,
                        std::initializer_list<const char *> keyColumns);

// Reads one result row into a record; throws RecordReadError at the first NOT NULL column
// that is NULL or missing, or for a value that does not convert.
void readRecord(const TableInfo &table, const SqlRow &row, const std::optional<QString> &prefix,
                void *record);
// Converts a stored value to a field value of the column's type (the database type mapping).
FieldValue convertStoredValue(ColumnType type, const SqlValue &stored);

nlohmann::ordered_json recordToJson(const TableInfo &table, const void *record);
QString recordToText(const TableInfo &table, const void *record);
unsigned recordHash(const TableInfo &table, const void *record);
// Every field of the record under its SQL name, nulls included.
ColumnMap recordColumns(const TableInfo &table, const void *record);

ColumnMap changeSetColumns(const TableInfo &table, const void *changeSet);
QString changeSetToText(const TableInfo &table, const ColumnMap &columns);
void mergeChangeSet(const TableInfo &table, void *target, const void *replacements);

// Field name in lower camel case from the SQL name (created_at -> createdAt).
QString fieldNameOf(const QString &sqlName);

class RecordReadError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarsin
