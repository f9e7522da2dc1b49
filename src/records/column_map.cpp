/*
 * Finds and replaces a write's values by SQL column name, searching the entries in sequence.
 */
#include "records/column_map.h"

#include "records/table_info.h"

#include <stdexcept>

namespace tarsin {

void ColumnMap::set(QAnyStringView sqlName, FieldValue value)
{
    const ColumnInfo *column = m_table->column(sqlName);
    if (!column) {
        throw std::invalid_argument("no column " + sqlName.toString().toStdString() + " in " +
                                    m_table->sqlName);
    }
    for (auto &entry : m_entries) {
        // A replaced value keeps its entry's position, so a column set twice is not listed twice.
        if (entry.column == column) {
            entry.value = std::move(value);
            return;
        }
    }
    m_entries.push_back({column, std::move(value)});
}

// nullptr means the column is not in the map; a column set to NULL gives a pointer to a monostate
// value.
const FieldValue *ColumnMap::find(QAnyStringView sqlName) const
{
    for (const auto &entry : m_entries) {
        if (QAnyStringView::equal(QLatin1StringView(entry.column->sqlName), sqlName))
            return &entry.value;
    }
    return nullptr;
}

} // namespace tarsin
