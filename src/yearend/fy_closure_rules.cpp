/*
 * Decides from labels and the clock which financial year may be closed next, and words a year's
 * period. It touches no database: the callers pass in the closed labels and the earliest year.
 */
#include "yearend/fy_closure_rules.h"

#include "shared/financial_year.h"

namespace tarsin {

std::optional<QString> latestClosedFyLabel(const QStringList &closedLabels)
{
    std::optional<QString> latest;
    for (const QString &label : closedLabels) {
        if (isValidFyLabel(label) && (!latest || label > *latest))
            latest = label;
    }
    return latest;
}

std::optional<QString> nextClosableFyLabel(const QStringList &closedLabels,
                                           const std::optional<QString> &earliestActivityLabel,
                                           std::int64_t now)
{
    if (!earliestActivityLabel || !isValidFyLabel(*earliestActivityLabel))
        return std::nullopt;
    QString candidate = *earliestActivityLabel;
    if (const auto latest = latestClosedFyLabel(closedLabels)) {
        // With records from the year starting in 2021 and 2023 the latest closed, the candidate
        // starts in 2024. If the records start later than that, their first year stays the
        // candidate.
        const QString after = nextFyLabel(*latest);
        if (after > candidate)
            candidate = after;
    }
    if (now < fyEndMillis(candidate))
        return std::nullopt;
    return candidate;
}

QString fyPeriodText(const QString &label)
{
    const int start = parseFyLabel(label);
    return QStringLiteral("1 Apr ") + QString::number(start) + QStringLiteral(" \u2013 31 Mar ") +
           QString::number(start + 1);
}

} // namespace tarsin
