#pragma once

#include "shared/date_range.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <cstdint>
#include <optional>

class QWidget;

namespace tarsin {

// The days a custom period may start and end on: 1 January 2015 through 31 December of the
// year after the IST year of `nowUtcMillis`.
QDate firstPickableDay();
QDate lastPickableDay(std::int64_t nowUtcMillis);

// The custom-period dialog ("dateRangePicker"): a "From" and a "To" calendar
// ("dateRangeFromCalendar", "dateRangeToCalendar") that start on the IST days of the current
// period's first and last day, whatever the machine's zone. The "To" calendar never goes before
// the "From" day. "Apply" ("dateRangeApply") gives `customDateRange` of the two days;
// "Cancel" ("dateRangeCancel") or a dismissal gives nothing.
QCoro::Task<std::optional<DateRange>> pickCustomDateRange(QWidget *parent, DateRange current,
                                                          std::int64_t nowUtcMillis);

} // namespace tarsin
