#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

enum class RecurringFrequency {
    Daily,
    Weekly,
    Monthly,
};

// "daily", "weekly", "monthly": what invoice_templates.frequency stores.
QString recurringFrequencyName(RecurringFrequency frequency);
// Fails with InvalidStateError for any other text.
RecurringFrequency parseRecurringFrequency(const QString &text);

// 00:00 IST of the run date after the IST date of `from`: daily `interval` days on, weekly
// 7 x `interval` days on, monthly the next month on `dayOfMonth` (the same day when none),
// lowered to the month's last day. Monthly ignores the interval. An interval below 1 counts
// as 1 and a day of month is kept within 1-31, so the schedule always moves forward.
std::int64_t nextOccurrence(std::int64_t from, std::optional<std::int64_t> dayOfMonth,
                            RecurringFrequency frequency, std::int64_t intervalDays);

// Whether the IST date of a is the IST date of b or earlier.
bool isOnOrBefore(std::int64_t a, std::int64_t b);

// The run dates from `from` up to and including the IST date of `until`, less the one due
// now; 0 when `from` lies after `until`.
int missedOccurrences(std::int64_t from, std::int64_t until, RecurringFrequency frequency,
                      std::int64_t intervalDays, std::optional<std::int64_t> dayOfMonth);

// The next run after `runDate`: from `nextDue`, one step past every date up to the run day,
// and always at least one step.
std::int64_t nextDueAfterRun(std::int64_t nextDue, std::int64_t runDate,
                             RecurringFrequency frequency, std::int64_t intervalDays,
                             std::optional<std::int64_t> dayOfMonth);

// The banner's text: count + " recurring invoice(s) due — click to review."
QString recurringDueBannerText(qsizetype count);

} // namespace tarsin
