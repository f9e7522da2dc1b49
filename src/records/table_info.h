#pragma once

#include "records/field_value.h"

#include <span>
#include <vector>

namespace tarsin {

enum class ClientDefault { None, Now, Uuid };

// One column of a table, as its table description declares it. The accessors reach the
// column's field inside a row record or a change set of the owning table.
struct ColumnInfo
{
    const char *sqlName;
    const char *fieldName;
    ColumnType type;
    bool nullable;
    const char *sqlDefault; // literal as written in the table definition, or nullptr
    ClientDefault clientDefault;
    const char *constraint; // nullptr when the column has none
    FieldValue (*rowGet)(const void *row);
    void (*rowSet)(void *row, FieldValue &&value);
    std::optional<FieldValue> (*changeGet)(const void *changeSet); // nullptr without a change set
    void (*changeSet)(void *changeSet, std::optional<FieldValue> &&value);
    // The field itself inside a row record, of the C++ type that type and nullable name, so
    // that a long read stores each value in place instead of through a FieldValue.
    void *(*rowField)(void *row) = nullptr;

    bool isAutoincrement() const;
    // NOT NULL, no SQL default, no client default, not the autoincrement key.
    bool isRequiredOnInsert() const;
};

// A table as described once in database/tables: names, columns in column order, key.
struct TableInfo
{
    const char *sqlName;
    const char *rowName;       // row record class name, for text forms
    const char *changeSetName; // change set class name, or nullptr (counter tables)
    std::span<const ColumnInfo> columns;
    std::vector<int> primaryKey; // column indexes

    bool hasChangeSet() const { return changeSetName != nullptr; }
    int columnIndex(QAnyStringView sqlName) const; // -1 when absent
    const ColumnInfo *column(QAnyStringView sqlName) const;
};

} // namespace tarsin
