/*
 * Looks up values of a result row by column label and converts them to integers or text. The typed
 * readers all go through find, and the plain forms wrap the optional ones. Outside find, a missing
 * label and a stored NULL look the same.
 */
#include "records/sql_row.h"

namespace tarsin {

const SqlValue *SqlRow::find(QAnyStringView name) const
{
    if (!m_names)
        return nullptr;
    const auto &names = *m_names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The comparison is case-sensitive and the first match wins, so a repeated label hides the
        // later column.
        if (QAnyStringView::equal(names[i], name))
            return &m_values[i];
    }
    return nullptr;
}

SqlValue SqlRow::value(QAnyStringView name) const
{
    const SqlValue *v = find(name);
    return v ? *v : SqlValue{};
}

std::optional<std::int64_t> SqlRow::optInt(QAnyStringView name) const
{
    const SqlValue *v = find(name);
    if (!v || isNull(*v))
        return std::nullopt;
    if (const auto *i = std::get_if<std::int64_t>(v))
        return *i;
    // Truncates toward zero: -2.9 gives -2.
    if (const auto *d = std::get_if<double>(v))
        return static_cast<std::int64_t>(*d);
    // Text that is not a number gives 0, not nullopt.
    if (const auto *s = std::get_if<QString>(v))
        return s->toLongLong();
    return std::nullopt;
}

std::int64_t SqlRow::intValue(QAnyStringView name) const
{
    return optInt(name).value_or(0);
}

std::optional<QString> SqlRow::optText(QAnyStringView name) const
{
    const SqlValue *v = find(name);
    if (!v || isNull(*v))
        return std::nullopt;
    if (const auto *s = std::get_if<QString>(v))
        return *s;
    if (const auto *i = std::get_if<std::int64_t>(v))
        return QString::number(*i);
    if (const auto *d = std::get_if<double>(v))
        return QString::number(*d);
    // Only QByteArray is left here, so std::get cannot throw.
    return QString::fromUtf8(std::get<QByteArray>(*v));
}

QString SqlRow::text(QAnyStringView name) const
{
    return optText(name).value_or(QString());
}

} // namespace tarsin
