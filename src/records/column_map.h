#pragma once

#include "records/field_value.h"

#include <vector>

namespace tarsin {

struct ColumnInfo;
struct TableInfo;

// The columns one write sets: SQL column name to typed value, in the table's column order
// when built from a change set. Built by hand (e.g. from another device's row) it may name
// columns in any order and hold null anywhere; the integrity check refuses what is wrong.
class ColumnMap final
{
public:
    struct Entry
    {
        const ColumnInfo *column;
        FieldValue value;
    };

    explicit ColumnMap(const TableInfo &table)
        : m_table(&table)
    {
    }

    const TableInfo &table() const { return *m_table; }
    // Sets (or replaces) a column's value; throws std::invalid_argument for an unknown name.
    void set(QAnyStringView sqlName, FieldValue value);
    void append(const ColumnInfo &column, FieldValue value)
    {
        m_entries.push_back({&column, std::move(value)});
    }
    const FieldValue *find(QAnyStringView sqlName) const;
    // By the column's descriptor: a pointer comparison, for the write paths.
    const FieldValue *find(const ColumnInfo &column) const
    {
        for (const auto &entry : m_entries) {
            if (entry.column == &column)
                return &entry.value;
        }
        return nullptr;
    }
    bool contains(QAnyStringView sqlName) const { return find(sqlName) != nullptr; }

    bool isEmpty() const { return m_entries.empty(); }
    int size() const { return static_cast<int>(m_entries.size()); }
    const std::vector<Entry> &entries() const { return m_entries; }

private:
    const TableInfo *m_table;
    std::vector<Entry> m_entries;
};

} // namespace tarsin
