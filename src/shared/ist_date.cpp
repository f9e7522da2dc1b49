/*
 * Converts between UTC milliseconds and the IST calendar with plain integer arithmetic. An instant
 * is range-checked, shifted by the fixed IST offset, and split into a day number and a time of
 * day; the day number then becomes year, month and day. The way back counts days from a date and
 * subtracts the offset. The formatters build on the first direction.
 */
#include "shared/ist_date.h"

#include "shared/invalid_argument_error.h"

#include <cstdlib>

namespace tarsin {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates towards zero, which would put instants just before the epoch on the
    // wrong day: -1 / 86400000 is 0, but the floor is -1.
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil calendar algorithms,
// exact over the whole instant range, unlike std::chrono::year's ±32767).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day falls last and January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Month offsets from 1 March without a table: April gives (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t &y, int &m, int &d)
{
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days before dividing, so the era's last day, 146096, still
    // falls in year 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

[[noreturn]] void throwOutOfRange(const QString &name, const QString &value)
{
    throw InvalidArgumentError(name, value, QStringLiteral("outside the supported date range"));
}

void checkInstant(std::int64_t utcMillis)
{
    // The bound also keeps the offset added by istDateTimeFromMillis from overflowing.
    if (utcMillis > kMaxInstantMillis || utcMillis < -kMaxInstantMillis)
        throwOutOfRange(QStringLiteral("millis"), QString::number(utcMillis));
}

void appendPadded(QString &text, std::int64_t value, int width)
{
    if (value < 0) {
        text += QLatin1Char('-');
        value = -value;
    }
    text += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString dateTextIstDate(const IstDateTime &t)
{
    QString text;
    text.reserve(16);
    appendPadded(text, t.day, 2);
    text += QLatin1Char('/');
    appendPadded(text, t.month, 2);
    text += QLatin1Char('/');
    appendPadded(text, t.year, 4);
    return text;
}

} // namespace

QDate IstDateTime::date() const
{
    return QDate(static_cast<int>(year), month, day);
}

IstDateTime istDateTimeFromMillis(std::int64_t utcMillis)
{
    checkInstant(utcMillis);
    const std::int64_t wall = utcMillis + kIstOffsetMillis;
    const std::int64_t days = floorDiv(wall, kMillisPerDay);
    // Never negative, because the day was floored: instant -1 is 05:29:59.999 on 1 January 1970.
    const std::int64_t ofDay = wall - days * kMillisPerDay;
    IstDateTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(ofDay / 3'600'000);
    t.minute = static_cast<int>(ofDay / 60'000 % 60);
    t.second = static_cast<int>(ofDay / 1000 % 60);
    t.millisecond = static_cast<int>(ofDay % 1000);
    return t;
}

std::int64_t istMidnightMillis(int year, int month, int day)
{
    // Month 13 of 2024 becomes index 24300, which splits into 2025 and month 1.
    const std::int64_t monthIndex = std::int64_t{year} * 12 + (month - 1);
    const std::int64_t y = floorDiv(monthIndex, 12);
    const auto m = static_cast<unsigned>(monthIndex - y * 12 + 1);
    // The day is added to the first of the month, so it may run past either end.
    const std::int64_t days = daysFromCivil(y, m, 1) + (std::int64_t{day} - 1);
    // Bounded before multiplying so that far-off dates fail instead of overflowing.
    const std::int64_t millis = std::abs(days) <= kMaxInstantMillis / kMillisPerDay + 1
                                    ? days * kMillisPerDay - kIstOffsetMillis
                                    : kMaxInstantMillis + 1;
    // A day count beyond the bound arrives as kMaxInstantMillis + 1 and is refused here as well.
    if (millis > kMaxInstantMillis || millis < -kMaxInstantMillis)
        throwOutOfRange(QStringLiteral("date"),
                        QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day));
    return millis;
}

QString formatIstDate(std::int64_t utcMillis)
{
    return dateTextIstDate(istDateTimeFromMillis(utcMillis));
}

QString formatIstDateTime(std::int64_t utcMillis)
{
    const IstDateTime t = istDateTimeFromMillis(utcMillis);
    QString text = dateTextIstDate(t);
    text += QLatin1Char(' ');
    appendPadded(text, t.hour, 2);
    text += QLatin1Char(':');
    appendPadded(text, t.minute, 2);
    return text;
}

} // namespace tarsin
