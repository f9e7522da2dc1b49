/*
 * Works out when a recurring template runs next and how many runs were missed. Times are
 * milliseconds, but the steps and comparisons use IST calendar dates, so the time of day does not
 * count. nextOccurrence makes one step to an IST midnight; missedOccurrences repeats it to count,
 * and nextDueAfterRun repeats it as often as that count requires. Frequency names convert both
 * ways through one table.
 */
#include "invoicing/recurring_schedule.h"

#include "shared/ist_date.h"
#include "shared/user_facing_error.h"

#include <QDate>

#include <algorithm>
#include <array>

namespace tarsin {

namespace {

const std::array<std::pair<RecurringFrequency, const char16_t *>, 3> kNames = {{
    {RecurringFrequency::Daily, u"daily"},
    {RecurringFrequency::Weekly, u"weekly"},
    {RecurringFrequency::Monthly, u"monthly"},
}};

// Schedules a century ahead are as far as anyone plans; larger steps are cut there so the
// date arithmetic stays in range.
constexpr std::int64_t kMaxStepDays = 36'600;

QDate istDate(std::int64_t millis)
{
    return istDateTimeFromMillis(millis).date();
}

std::int64_t midnightOf(const QDate &date)
{
    return istMidnightMillis(date.year(), date.month(), date.day());
}

} // namespace

QString recurringFrequencyName(RecurringFrequency frequency)
{
    for (const auto &[value, name] : kNames) {
        if (value == frequency)
            return QString::fromUtf16(name);
    }
    return {};
}

RecurringFrequency parseRecurringFrequency(const QString &text)
{
    for (const auto &[value, name] : kNames) {
        if (text == QStringView(name))
            return value;
    }
    throw InvalidStateError(QStringLiteral("Unknown recurring frequency \"") + text +
                            QStringLiteral("\"."));
}

std::int64_t nextOccurrence(std::int64_t from, std::optional<std::int64_t> dayOfMonth,
                            RecurringFrequency frequency, std::int64_t intervalDays)
{
    const QDate date = istDate(from);
    // Limited before it is multiplied, so a weekly step is at most 256,200 days, and an interval
    // of 0 or less still moves forward.
    const std::int64_t step = std::clamp<std::int64_t>(intervalDays, 1, kMaxStepDays);
    switch (frequency) {
    case RecurringFrequency::Daily:
        return midnightOf(date.addDays(step));
    case RecurringFrequency::Weekly:
        return midnightOf(date.addDays(7 * step));
    case RecurringFrequency::Monthly:
        break;
    }
    const QDate firstOfNext = QDate(date.year(), date.month(), 1).addMonths(1);
    const int wanted =
        dayOfMonth ? static_cast<int>(std::clamp<std::int64_t>(*dayOfMonth, 1, 31)) : date.day();
    // wanted is taken from dayOfMonth afresh on each step, so day 31 gives 28 February in a common
    // year and then 31 March.
    return midnightOf(QDate(firstOfNext.year(), firstOfNext.month(),
                            std::min(wanted, firstOfNext.daysInMonth())));
}

bool isOnOrBefore(std::int64_t a, std::int64_t b)
{
    return istDate(a) <= istDate(b);
}

int missedOccurrences(std::int64_t from, std::int64_t until, RecurringFrequency frequency,
                      std::int64_t intervalDays, std::optional<std::int64_t> dayOfMonth)
{
    if (!isOnOrBefore(from, until))
        return 0;
    // Starts at -1 because the loop also counts the run due now: daily from 1 March until 3 March
    // visits three dates and gives 2.
    int count = -1;
    for (std::int64_t d = from; isOnOrBefore(d, until);
         d = nextOccurrence(d, dayOfMonth, frequency, intervalDays)) {
        ++count;
    }
    return count;
}

std::int64_t nextDueAfterRun(std::int64_t nextDue, std::int64_t runDate,
                             RecurringFrequency frequency, std::int64_t intervalDays,
                             std::optional<std::int64_t> dayOfMonth)
{
    // The + 1 covers the run due now, so those 2 missed runs make 3 steps, to 4 March. With
    // nextDue after runDate the count is 0 and one step is taken.
    const int steps = missedOccurrences(nextDue, runDate, frequency, intervalDays, dayOfMonth) + 1;
    std::int64_t next = nextDue;
    for (int i = 0; i < steps; ++i)
        next = nextOccurrence(next, dayOfMonth, frequency, intervalDays);
    return next;
}

QString recurringDueBannerText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" recurring ") +
           (count == 1 ? QStringLiteral("invoice") : QStringLiteral("invoices")) +
           QStringLiteral(" due — click to review.");
}

} // namespace tarsin
