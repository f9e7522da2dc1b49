/*
 * Answers whether an insert must supply a column and finds columns by exact, case-sensitive SQL
 * name in a linear scan.
 */
#include "records/table_info.h"

#include <cstring>

namespace tarsin {

bool ColumnInfo::isAutoincrement() const
{
    return constraint && std::strstr(constraint, "AUTOINCREMENT") != nullptr;
}

bool ColumnInfo::isRequiredOnInsert() const
{
    return !nullable && !sqlDefault && clientDefault == ClientDefault::None && !isAutoincrement();
}

int TableInfo::columnIndex(QAnyStringView name) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (QAnyStringView::equal(QLatin1StringView(columns[i].sqlName), name))
            return static_cast<int>(i);
    }
    return -1;
}

// The pointer goes into the array behind the columns span and lives as long as that array.
const ColumnInfo *TableInfo::column(QAnyStringView name) const
{
    const int i = columnIndex(name);
    return i < 0 ? nullptr : &columns[static_cast<std::size_t>(i)];
}

} // namespace tarsin
