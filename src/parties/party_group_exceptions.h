#pragma once

#include "shared/user_facing_error.h"

#include <QString>

namespace tarsin {

// A name that a live group already has, in any letter case.
class DuplicatePartyGroupException final : public UserFacingError
{
public:
    explicit DuplicatePartyGroupException(const QString &name)
        : UserFacingError(QStringLiteral("A group named \"") + name +
                          QStringLiteral("\" already exists."))
        , m_name(name)
    {
    }
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

class EmptyPartyGroupNameException final : public UserFacingError
{
public:
    EmptyPartyGroupNameException()
        : UserFacingError(QStringLiteral("Group name cannot be empty."))
    {
    }
};

} // namespace tarsin
