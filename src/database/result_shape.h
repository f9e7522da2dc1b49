#pragma once

#include "database/connection.h"
#include "records/table_info.h"

#include <vector>

namespace tarsin {

// Reads a query's rows straight into plain structs through the connection's typed reader,
// for results too long to be read as one SqlRow each. Columns are matched by label.
namespace resultShape {

template <class> struct MemberTraits;
template <class Row, class T> struct MemberTraits<T Row::*>
{
    using RowType = Row;
    using FieldType = T;
};

template <auto member> FieldValue get(const void *row)
{
    using Row = typename MemberTraits<decltype(member)>::RowType;
    return toFieldValue(static_cast<const Row *>(row)->*member);
}

template <auto member> void set(void *row, FieldValue &&value)
{
    using Row = typename MemberTraits<decltype(member)>::RowType;
    fromFieldValue(std::move(value), static_cast<Row *>(row)->*member);
}

template <auto member> void *field(void *row)
{
    using Row = typename MemberTraits<decltype(member)>::RowType;
    return &(static_cast<Row *>(row)->*member);
}

// One result column read into a member; nullability follows from the member's type.
template <auto member> constexpr ColumnInfo column(const char *label)
{
    using T = typename MemberTraits<decltype(member)>::FieldType;
    return ColumnInfo{label,
                      label,
                      FieldTraits<T>::type,
                      FieldTraits<T>::nullable,
                      nullptr,
                      ClientDefault::None,
                      nullptr,
                      &get<member>,
                      &set<member>,
                      nullptr,
                      nullptr,
                      &field<member>};
}

template <class Row> void *append(void *rows)
{
    return &static_cast<std::vector<Row> *>(rows)->emplace_back();
}

template <class Row>
std::vector<Row> read(Connection &connection, const QString &sql, const SqlArgs &args,
                      const TableInfo &shape)
{
    std::vector<Row> rows;
    connection.readRecords(sql, args, shape, &append<Row>, &rows);
    return rows;
}

} // namespace resultShape
} // namespace tarsin
