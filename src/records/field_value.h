#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace tarsin {

enum class ColumnType { Integer, Text, Boolean };

// The field types a column can have; nullability is carried by std::optional.
using Int = std::int64_t;
using OptInt = std::optional<std::int64_t>;
using Text = QString;
using OptText = std::optional<QString>;
using Bool = bool;

// One typed value of a record field or a column map entry (monostate is NULL).
using FieldValue = std::variant<std::monostate, std::int64_t, QString, bool>;

template <class T> struct FieldTraits;
template <> struct FieldTraits<std::int64_t>
{
    static constexpr ColumnType type = ColumnType::Integer;
    static constexpr bool nullable = false;
};
template <> struct FieldTraits<QString>
{
    static constexpr ColumnType type = ColumnType::Text;
    static constexpr bool nullable = false;
};
template <> struct FieldTraits<bool>
{
    static constexpr ColumnType type = ColumnType::Boolean;
    static constexpr bool nullable = false;
};
template <class T> struct FieldTraits<std::optional<T>>
{
    static constexpr ColumnType type = FieldTraits<T>::type;
    static constexpr bool nullable = true;
};

inline FieldValue toFieldValue(std::int64_t v)
{
    return v;
}
inline FieldValue toFieldValue(const QString &v)
{
    return v;
}
inline FieldValue toFieldValue(bool v)
{
    return v;
}
template <class T> FieldValue toFieldValue(const std::optional<T> &v)
{
    return v ? toFieldValue(*v) : FieldValue{};
}

// Moves a FieldValue of the right kind into a field; the reader has converted it already.
inline void fromFieldValue(FieldValue &&v, std::int64_t &out)
{
    out = std::get<std::int64_t>(v);
}
inline void fromFieldValue(FieldValue &&v, QString &out)
{
    out = std::move(std::get<QString>(v));
}
inline void fromFieldValue(FieldValue &&v, bool &out)
{
    out = std::get<bool>(v);
}
template <class T> void fromFieldValue(FieldValue &&v, std::optional<T> &out)
{
    if (std::holds_alternative<std::monostate>(v)) {
        out.reset();
    } else {
        T inner{};
        fromFieldValue(std::move(v), inner);
        out = std::move(inner);
    }
}

} // namespace tarsin
