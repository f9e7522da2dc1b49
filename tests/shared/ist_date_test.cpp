/*
 * Checks the conversions between UTC milliseconds and Indian wall-clock dates, and the financial
 * years and date ranges built on them. istMidnightMillis supplies expected bounds for many later
 * tests, so its own results are also pinned to literal numbers; an error shared by both sides of a
 * comparison would otherwise go unnoticed. Ranges and years are half-open: the end is the first
 * instant no longer inside. The last test repeats one sample under several process time zones,
 * which must not change it.
 */
#include "shared/date_range.h"
#include "shared/financial_year.h"
#include "shared/invalid_argument_error.h"
#include "shared/ist_date.h"
#include "shared/qt_printers.h"

#include <gtest/gtest.h>

#include "scoped_time_zone.h"

namespace tarsin {
namespace {

// 1 April 2025 00:00 IST.
constexpr std::int64_t kFy2025Start = 1743445800000;

TEST(IstDate, WallClockIsUtcPlusFiveThirty)
{
    // 31 March 2025 20:00 UTC is already 1 April 01:30 in India.
    const std::int64_t instant = 1743451200000;
    const IstDateTime t = istDateTimeFromMillis(instant);
    EXPECT_EQ(t, (IstDateTime{2025, 4, 1, 1, 30, 0, 0}));
    EXPECT_EQ(t.date(), QDate(2025, 4, 1));
    EXPECT_EQ(formatIstDate(instant), QStringLiteral("01/04/2025"));
    EXPECT_EQ(formatIstDateTime(instant), QStringLiteral("01/04/2025 01:30"));
    // The minute is cut, not rounded: one millisecond before midnight prints as 23:59 of the old
    // day.
    EXPECT_EQ(formatIstDateTime(kFy2025Start - 1), QStringLiteral("31/03/2025 23:59"));
    EXPECT_EQ(istDateTimeFromMillis(kFy2025Start - 1).millisecond, 999);
}

// -19,800,000 is IST midnight of 1 January 1970, so one millisecond less belongs to the day
// before. C++ integer division truncates towards zero, while dates need flooring: after the shift
// to IST the value is -1, which must give day -1 with 86,399,999 ms left over, not day 0.
TEST(IstDate, BeforeTheEpochRoundsDown)
{
    // 1 January 1970 00:00 UTC minus one millisecond is 31 December 1969 05:29:59.999 IST.
    EXPECT_EQ(istDateTimeFromMillis(-19'800'001), (IstDateTime{1969, 12, 31, 23, 59, 59, 999}));
    EXPECT_EQ(istMidnightMillis(1970, 1, 1), -19'800'000);
    // 1 March 1900 is 25,508 days before the epoch in UTC; the IST midnight comes 5.5 hours
    // earlier.
    EXPECT_EQ(istMidnightMillis(1900, 3, 1), -2203891200000 - 19'800'000);
}

TEST(IstDate, MidnightRollsMonthsAndDaysOver)
{
    // Months and days outside their usual range carry over. Month 0 is December of the year before
    // and month -11 is twelve months before January 2025; day 0 is the last day of the month
    // before, the 28th or, in leap year 2024, the 29th of February.
    const struct Case
    {
        int year, month, day;
        int wantYear, wantMonth, wantDay;
    } cases[] = {
        {2025, 13, 1, 2026, 1, 1},  {2025, 0, 1, 2024, 12, 1}, {2025, 1, 32, 2025, 2, 1},
        {2025, 3, 0, 2025, 2, 28},  {2024, 3, 0, 2024, 2, 29}, {2025, 12, 32, 2026, 1, 1},
        {2025, -11, 1, 2024, 1, 1}, {2025, 25, 1, 2027, 1, 1}, {2000, 2, 30, 2000, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(istMidnightMillis(c.year, c.month, c.day),
                  istMidnightMillis(c.wantYear, c.wantMonth, c.wantDay));
        // Reading the instant back catches an error that both calls above would share.
        const IstDateTime t = istDateTimeFromMillis(istMidnightMillis(c.year, c.month, c.day));
        EXPECT_EQ(t, (IstDateTime{c.wantYear, c.wantMonth, c.wantDay, 0, 0, 0, 0}));
    }
}

TEST(IstDate, InstantsOutsideThePlatformRangeFail)
{
    // With the offset taken off first, the shifted wall-clock value lands exactly on the limit. At
    // the lower end the shift moves towards zero, so no such allowance is needed.
    EXPECT_NO_THROW(istDateTimeFromMillis(kMaxInstantMillis - kIstOffsetMillis));
    EXPECT_NO_THROW(istDateTimeFromMillis(-kMaxInstantMillis));
    EXPECT_THROW(istDateTimeFromMillis(kMaxInstantMillis + 1), InvalidArgumentError);
    EXPECT_THROW(formatIstDate(-kMaxInstantMillis - 1), InvalidArgumentError);
    EXPECT_THROW(istMidnightMillis(400000, 1, 1), InvalidArgumentError);
    // Two billion days are 1.728e17 ms, which fits in 64 bits but not in 32, so the range check
    // must see the unwrapped product.
    EXPECT_THROW(istMidnightMillis(2025, 1, 2'000'000'000), InvalidArgumentError);
}

TEST(FinancialYear, LabelOfAnInstantFollowsIstApril)
{
    EXPECT_EQ(fyLabelForMillis(kFy2025Start), QStringLiteral("2025-26"));
    EXPECT_EQ(fyLabelForMillis(kFy2025Start - 1), QStringLiteral("2024-25"));
    // 31 March 20:00 UTC is 1 April in India: the new year.
    EXPECT_EQ(fyLabelForMillis(1743451200000), QStringLiteral("2025-26"));
    // January to March belong to the year that began the April before.
    EXPECT_EQ(fyStartYearForMillis(istMidnightMillis(2026, 1, 15)), 2025);
}

TEST(FinancialYear, LabelsOfStartYears)
{
    EXPECT_EQ(fyLabelForStartYear(2024), QStringLiteral("2024-25"));
    // The second part is the next year modulo 100, padded to two digits: 1999 + 1 = 2000 gives 00.
    EXPECT_EQ(fyLabelForStartYear(1999), QStringLiteral("1999-00"));
    EXPECT_EQ(fyLabelForStartYear(2009), QStringLiteral("2009-10"));
}

TEST(FinancialYear, ParsesOnlyExactLabels)
{
    // The right shape is not enough: 2024-26 fails because 2024 must be followed by 25. The
    // trailing newline matters because a regular expression ending in $ can match before it, and
    // the full-width digits because Unicode counts them as digits too.
    const struct Case
    {
        const char *text;
        std::optional<int> year;
    } cases[] = {
        {"2024-25", 2024},
        {"1999-00", 1999},
        {"2024-26", std::nullopt},
        {"2024-5", std::nullopt},
        {"24-25", std::nullopt},
        {" 2024-25", std::nullopt},
        {"2024-25 ", std::nullopt},
        {"2024-25\n", std::nullopt},
        {"2024-250", std::nullopt},
        {"2024/25", std::nullopt},
        {"２０２４-25", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(tryParseFyLabel(text), c.year);
        EXPECT_EQ(isValidFyLabel(text), c.year.has_value());
    }
}

TEST(FinancialYear, BadLabelFailsWithArgumentError)
{
    // Caught by hand, since EXPECT_THROW checks the type alone and the fields of the error matter
    // here. FAIL leaves the test if nothing was thrown.
    try {
        parseFyLabel(QStringLiteral("2024/25"));
        FAIL() << "no error";
    } catch (const InvalidArgumentError &error) {
        EXPECT_EQ(error.argumentName(), QStringLiteral("label"));
        EXPECT_EQ(error.message(), QStringLiteral("not a valid FY label (YYYY-YY)"));
        EXPECT_EQ(error.invalidValue(), QStringLiteral("2024/25"));
    }
    EXPECT_THROW(nextFyLabel(QStringLiteral("2024-26")), InvalidArgumentError);
    EXPECT_THROW(fyEndMillis(QStringLiteral("x")), InvalidArgumentError);
}

TEST(FinancialYear, NextLabelAndBounds)
{
    EXPECT_EQ(nextFyLabel(QStringLiteral("2024-25")), QStringLiteral("2025-26"));
    EXPECT_EQ(nextFyLabel(QStringLiteral("1999-00")), QStringLiteral("2000-01"));
    EXPECT_EQ(fyEndMillis(QStringLiteral("2024-25")), kFy2025Start);
    // 365 days of 86,400,000 ms after kFy2025Start.
    EXPECT_EQ(fyEndMillis(QStringLiteral("2025-26")), 1774981800000);
    EXPECT_EQ(fyStartMillis(QStringLiteral("2025-26")), kFy2025Start);
}

TEST(DateRangePresets, MidJanuaryReachesBackIntoThePreviousYear)
{
    const auto presets = dateRangePresets(istMidnightMillis(2026, 1, 15) + 10 * 3'600'000);
    // The checks below index by position, so a shorter list must stop the test here.
    ASSERT_EQ(presets.size(), 4);
    EXPECT_EQ(presets[0], (DateRange{QStringLiteral("Today"), istMidnightMillis(2026, 1, 15),
                                     istMidnightMillis(2026, 1, 16)}));
    EXPECT_EQ(presets[1], (DateRange{QStringLiteral("This month"), istMidnightMillis(2026, 1, 1),
                                     istMidnightMillis(2026, 2, 1)}));
    EXPECT_EQ(presets[2], (DateRange{QStringLiteral("Last month"), istMidnightMillis(2025, 12, 1),
                                     istMidnightMillis(2026, 1, 1)}));
    EXPECT_EQ(presets[3], (DateRange{QStringLiteral("This FY"), istMidnightMillis(2025, 4, 1),
                                     istMidnightMillis(2026, 4, 1)}));
}

// An instant on a boundary belongs to the range it opens, not to the one it closes: last month
// ends at now and does not contain it.
TEST(DateRangePresets, FirstInstantOfAYear)
{
    const std::int64_t now = istMidnightMillis(2026, 4, 1);
    const auto presets = dateRangePresets(now);
    EXPECT_EQ(presets[3].fromMillis, now);
    EXPECT_TRUE(presets[3].contains(now));
    EXPECT_FALSE(presets[2].contains(now));
    EXPECT_EQ(presets[2].fromMillis, istMidnightMillis(2026, 3, 1));
    EXPECT_EQ(presets[2].toMillis, now);
}

TEST(DateRangePresets, LastDayOfTheYearEndsInTheNext)
{
    const auto presets = dateRangePresets(istMidnightMillis(2025, 12, 31) + 1);
    EXPECT_EQ(presets[0].toMillis, istMidnightMillis(2026, 1, 1));
    EXPECT_EQ(presets[1].toMillis, istMidnightMillis(2026, 1, 1));
}

// Both dates are included, so the end is the midnight after the last day; the same date given
// twice spans 24 hours.
TEST(CustomDateRange, CoversBothDaysWhole)
{
    const DateRange oneDay = customDateRange(QDate(2025, 6, 3), QDate(2025, 6, 3));
    EXPECT_EQ(oneDay.label, QStringLiteral("Custom"));
    EXPECT_EQ(oneDay.toMillis - oneDay.fromMillis, 86'400'000);
    const DateRange yearEnd = customDateRange(QDate(2025, 12, 1), QDate(2025, 12, 31));
    EXPECT_EQ(yearEnd.fromMillis, istMidnightMillis(2025, 12, 1));
    EXPECT_EQ(yearEnd.toMillis, istMidnightMillis(2026, 1, 1));
}

TEST(IstDate, MachineTimeZonePlaysNoPart)
{
    // At this instant it is still 31 March in New York but 1 April in India and on Kiritimati, so
    // code using the local zone would change the date, the month and the financial year.
    const std::int64_t instant = 1743451200000;
    const auto sample = [instant] {
        return QStringList{formatIstDateTime(instant), fyLabelForMillis(instant),
                           QString::number(dateRangePresets(instant)[1].fromMillis)};
    };
    QStringList inUtc;
    {
        // The inner block ends the UTC setting before the loop starts, while inUtc outlives it.
        test::ScopedTimeZone zone("UTC");
        inUtc = sample();
    }
    for (const char *zone : {"America/New_York", "Asia/Kolkata", "Pacific/Kiritimati"}) {
        SCOPED_TRACE(zone);
        test::ScopedTimeZone scoped(zone);
        EXPECT_EQ(sample(), inUtc);
    }
    // Equal samples could still be equally wrong, so one is tied to a known text.
    EXPECT_EQ(inUtc[0], QStringLiteral("01/04/2025 01:30"));
}

} // namespace
} // namespace tarsin
