#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace tarsin {

// A value as the engine stores it: NULL, integer, real, text or bytes.
using SqlValue = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

inline bool isNull(const SqlValue &v)
{
    return std::holds_alternative<std::monostate>(v);
}

// One result row: column labels (shared by every row of one result) and their values.
class SqlRow final
{
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const std::vector<QString>> names, std::vector<SqlValue> values)
        : m_names(std::move(names))
        , m_values(std::move(values))
    {
    }

    // nullptr when the row has no entry under that label.
    const SqlValue *find(QAnyStringView name) const;
    // The value under the label; NULL when the row has none.
    SqlValue value(QAnyStringView name) const;

    std::int64_t intValue(QAnyStringView name) const; // NULL gives 0
    std::optional<std::int64_t> optInt(QAnyStringView name) const;
    QString text(QAnyStringView name) const; // NULL gives ""
    std::optional<QString> optText(QAnyStringView name) const;

    int size() const { return static_cast<int>(m_values.size()); }
    const QString &nameAt(int i) const { return (*m_names)[static_cast<std::size_t>(i)]; }
    const SqlValue &at(int i) const { return m_values[static_cast<std::size_t>(i)]; }

private:
    std::shared_ptr<const std::vector<QString>> m_names;
    std::vector<SqlValue> m_values;
};

} // namespace tarsin
