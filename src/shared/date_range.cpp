/*
 * Builds labelled ranges from IST midnights, each ending at the midnight after its last day.
 */
#include "shared/date_range.h"

#include "shared/ist_date.h"

namespace tarsin {

QList<DateRange> dateRangePresets(std::int64_t nowUtcMillis)
{
    const IstDateTime now = istDateTimeFromMillis(nowUtcMillis);
    const auto y = static_cast<int>(now.year);
    const int m = now.month;
    const int d = now.day;
    // The financial year starts in April: March 2025 gives 2024, so "This FY" runs from 1 April
    // 2024 to 1 April 2025.
    const int fy = m >= 4 ? y : y - 1;
    // Days and months may step outside the calendar, such as month 0 in January, and
    // istMidnightMillis has to carry them over.
    return {
        {QStringLiteral("Today"), istMidnightMillis(y, m, d), istMidnightMillis(y, m, d + 1)},
        {QStringLiteral("This month"), istMidnightMillis(y, m, 1), istMidnightMillis(y, m + 1, 1)},
        {QStringLiteral("Last month"), istMidnightMillis(y, m - 1, 1), istMidnightMillis(y, m, 1)},
        {QStringLiteral("This FY"), istMidnightMillis(fy, 4, 1), istMidnightMillis(fy + 1, 4, 1)},
    };
}

DateRange customDateRange(QDate first, QDate last)
{
    return {QStringLiteral("Custom"), istMidnightMillis(first.year(), first.month(), first.day()),
            istMidnightMillis(last.year(), last.month(), last.day() + 1)};
}

} // namespace tarsin
