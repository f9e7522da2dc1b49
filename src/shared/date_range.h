#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

namespace tarsin {

// A report period: from (inclusive) to (exclusive), both IST midnights when built here.
struct DateRange
{
    QString label;
    std::int64_t fromMillis = 0;
    std::int64_t toMillis = 0;

    bool contains(std::int64_t utcMillis) const
    {
        return fromMillis <= utcMillis && utcMillis < toMillis;
    }
    bool operator==(const DateRange &) const = default;
};

// "Today", "This month", "Last month" and "This FY" around the instant, in that order.
QList<DateRange> dateRangePresets(std::int64_t nowUtcMillis);

// "Custom": the two picked calendar days whole, taken in the order given.
DateRange customDateRange(QDate first, QDate last);

} // namespace tarsin
