#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

namespace tarsin {

// India keeps one offset all year, so IST arithmetic never consults the machine's zone.
inline constexpr std::int64_t kIstOffsetMillis = 19'800'000;
inline constexpr std::int64_t kMillisPerDay = 86'400'000;
// Instants the conversions accept: the range of the platform's dates, in either direction.
inline constexpr std::int64_t kMaxInstantMillis = 8'640'000'000'000'000;

// The calendar fields of an instant as read on an IST wall clock.
struct IstDateTime
{
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    QDate date() const;
    bool operator==(const IstDateTime &) const = default;
};

// Fails with InvalidArgumentError ("millis") outside ±kMaxInstantMillis.
IstDateTime istDateTimeFromMillis(std::int64_t utcMillis);

// 00:00 IST of the date; months and days outside their range roll over (month 13 is January
// of the next year, day 0 the last day of the previous month).
std::int64_t istMidnightMillis(int year, int month, int day);

// "dd/MM/yyyy" of the IST date.
QString formatIstDate(std::int64_t utcMillis);

// "dd/MM/yyyy HH:mm" of the IST wall clock; screens add " IST".
QString formatIstDateTime(std::int64_t utcMillis);

} // namespace tarsin
