#pragma once

#include "records/field_value.h"

#include <concepts>
#include <optional>
#include <utility>

namespace tarsin {

// One field of a change set: absent (not written), or present with a value. For a nullable
// column T is std::optional<U>, so "present with null" is Value<std::optional<U>>(std::nullopt);
// a NOT NULL column's Value can never hold null.
template <class T> class Value final
{
public:
    Value() = default;
    template <class U>
    requires std::constructible_from<T, U &&>
    Value(U &&v) // NOLINT(google-explicit-constructor): fields are assigned plain values
        : m_value(T(std::forward<U>(v)))
    {
    }

    static Value absent() { return Value(); }

    bool isPresent() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }

    friend bool operator==(const Value &, const Value &) = default;

private:
    std::optional<T> m_value;
};

template <class T> std::optional<FieldValue> toOptionalField(const Value<T> &v)
{
    if (!v.isPresent())
        return std::nullopt;
    return toFieldValue(v.value());
}

} // namespace tarsin
