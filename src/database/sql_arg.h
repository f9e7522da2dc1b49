/*
 * Turns C++ values into the SqlValue a statement binds. The constructors are implicit, so a call
 * can pass {now, id} directly, and SqlArgs keeps the values in placeholder order.
 */
#pragma once

#include "records/field_value.h"
#include "records/sql_row.h"

#include <initializer_list>
#include <optional>
#include <vector>

namespace tarsin {

// A value bound to a "?" placeholder. Booleans bind as 0 / 1, empty optionals as NULL.
class SqlArg final
{
public:
    SqlArg() = default; // NULL
    SqlArg(std::nullptr_t) {}
    SqlArg(int v)
        : m_value(static_cast<std::int64_t>(v))
    {
    }
    SqlArg(long v)
        : m_value(static_cast<std::int64_t>(v))
    {
    }
    SqlArg(long long v)
        : m_value(static_cast<std::int64_t>(v))
    {
    }
    SqlArg(double v)
        : m_value(v)
    {
    }
    SqlArg(bool v)
        : m_value(static_cast<std::int64_t>(v ? 1 : 0))
    {
    }
    SqlArg(const QString &v)
        : m_value(v)
    {
    }
    SqlArg(QString &&v)
        : m_value(std::move(v))
    {
    }
    // Without this overload a string literal would convert from pointer to bool and bind as 1.
    SqlArg(const char *v)
        : m_value(QString::fromUtf8(v))
    {
    }
    SqlArg(const QByteArray &v)
        : m_value(v)
    {
    }
    SqlArg(const SqlValue &v)
        : m_value(v)
    {
    }
    SqlArg(const FieldValue &v);
    // An empty optional leaves m_value at its default. A filled one goes through the constructor
    // for its content, so an optional holding true binds as 1.
    template <class T> SqlArg(const std::optional<T> &v)
    {
        if (v)
            *this = SqlArg(*v);
    }

    const SqlValue &value() const { return m_value; }

private:
    SqlValue m_value;
};

using SqlArgs = std::vector<SqlArg>;

} // namespace tarsin
