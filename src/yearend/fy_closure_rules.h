#pragma once

#include "shared/user_facing_error.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tarsin {

// A close or reopen that the order of the years does not allow; the text is the user's.
class FyClosureException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// The greatest valid label among the closed ones, by text order.
std::optional<QString> latestClosedFyLabel(const QStringList &closedLabels);

// The year that may be closed at `now`: the year of the earliest record at first, then the year
// after the latest closed one, and only once it has ended.
std::optional<QString> nextClosableFyLabel(const QStringList &closedLabels,
                                           const std::optional<QString> &earliestActivityLabel,
                                           std::int64_t now);

// "1 Apr 2023 – 31 Mar 2024"; fails as parseFyLabel does on an invalid label.
QString fyPeriodText(const QString &label);

} // namespace tarsin
