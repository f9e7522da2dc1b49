#pragma once

#include "shared/user_facing_error.h"

#include <QString>

namespace tarsin {

// A category name that a live category of the same kind already has, ignoring case.
class DuplicateExpenseCategoryException final : public UserFacingError
{
public:
    explicit DuplicateExpenseCategoryException(const QString &name)
        : UserFacingError(QStringLiteral("A category named \"") + name +
                          QStringLiteral("\" already exists."))
        , m_name(name)
    {
    }

    const QString &name() const { return m_name; }

private:
    QString m_name;
};

} // namespace tarsin
