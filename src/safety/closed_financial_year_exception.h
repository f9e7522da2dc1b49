#pragma once

#include "shared/user_facing_error.h"

#include <QString>

namespace tarsin {

// A write dated inside a closed financial year; the text tells the user where to reopen it.
class ClosedFinancialYearException final : public UserFacingError
{
public:
    explicit ClosedFinancialYearException(const QString &fyLabel);

    const QString &fyLabel() const { return m_fyLabel; }

private:
    QString m_fyLabel;
};

} // namespace tarsin
