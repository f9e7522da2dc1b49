/*
 * Opens the custom range dialog through its coroutine and plays the user's part on it. Each test
 * starts pickCustomDateRange, which suspends while the dialog is open, finds the dialog and its
 * two calendars by object name, works them, presses a button and waits for the coroutine to store
 * its result. The dates checked follow Indian time, and a range's end is exclusive: the calendar
 * shows the last day, the result holds the midnight after it.
 */
#include "shared/date_range.h"
#include "shared/ist_date.h"
#include "shared/scoped_time_zone.h"
#include "shared/ui/date_range_picker.h"
#include "support/wait.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// Searches the application's widgets, since the dialog is not handed to the caller. Hidden ones
// are skipped, so a closed dialog that still exists is not taken for the new one.
QWidget *visibleWidgetDateRangePicker(const QString &objectName)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == objectName && widget->isVisible())
            return widget;
    }
    return nullptr;
}

struct OpenPicker
{
    QWidget *dialog = nullptr;
    QCalendarWidget *from = nullptr;
    QCalendarWidget *to = nullptr;
};

// Returns with null pointers if the dialog does not appear in time or a calendar is not found, so
// callers assert on the three members before using them.
OpenPicker waitForPicker()
{
    OpenPicker picker;
    if (!test::spinUntil([&] {
            return (picker.dialog =
                        visibleWidgetDateRangePicker(QStringLiteral("dateRangePicker")));
        }))
        return picker;
    picker.from =
        picker.dialog->findChild<QCalendarWidget *>(QStringLiteral("dateRangeFromCalendar"));
    picker.to = picker.dialog->findChild<QCalendarWidget *>(QStringLiteral("dateRangeToCalendar"));
    return picker;
}

// The button must exist under that object name; the lookup is not checked.
void press(QWidget *dialog, const char *name)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
}

// The first range shown is the IST first and last day of the period and the limits follow the
// IST year, on machines east and west of India alike.
TEST(DateRangePicker, OpensOnTheIstDaysOfThePeriodWithinItsLimits)
{
    const DateRange fy{QStringLiteral("This FY"), istMidnightMillis(2025, 4, 1),
                       istMidnightMillis(2026, 4, 1)};
    // 1 January 2026 00:30 IST is still 2025 in UTC and further west.
    const std::int64_t now = istMidnightMillis(2026, 1, 1) + 30 * 60'000;
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const char *zone : {"Asia/Kolkata", "America/Los_Angeles", "Pacific/Kiritimati", "UTC"}) {
        SCOPED_TRACE(zone);
        const test::ScopedTimeZone scoped(zone);
        // The outer optional is filled when the coroutine ends, the inner one when a range was
        // chosen. Waiting on the outer one thus tells "cancelled" from "still open".
        std::optional<std::optional<DateRange>> result;
        // Kept in a named variable because the coroutine reaches its captures through the lambda
        // object, which must outlive the suspension.
        auto pick = [&]() -> QCoro::Task<> {
            result = co_await pickCustomDateRange(&window, fy, now);
        };
        // Runs up to the first suspension and returns with the dialog pending, so the test can go
        // on and operate it.
        pick();
        const OpenPicker picker = waitForPicker();
        ASSERT_TRUE(picker.dialog && picker.from && picker.to);
        EXPECT_EQ(picker.from->selectedDate(), QDate(2025, 4, 1));
        // The period ends at midnight on 1 April 2026, exclusive, so its last day is 31 March.
        EXPECT_EQ(picker.to->selectedDate(), QDate(2026, 3, 31));
        EXPECT_EQ(picker.from->minimumDate(), QDate(2015, 1, 1));
        // One year past the IST year 2026. Taking the year from UTC, still 2025 at that moment,
        // would give 2026 here.
        EXPECT_EQ(picker.from->maximumDate(), QDate(2027, 12, 31));
        EXPECT_EQ(picker.to->maximumDate(), QDate(2027, 12, 31));
        press(picker.dialog, "dateRangeApply");
        ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(result->has_value());
        // Applying untouched dates must give back the same two instants; just the label changes to
        // Custom.
        EXPECT_EQ(**result, (DateRange{QStringLiteral("Custom"), fy.fromMillis, fy.toMillis}));
    }
}

// The last day can never come before the first: moving the first past it drags it along,
// and a single day gives a period of exactly one IST day.
TEST(DateRangePicker, KeepsTheLastDayOnOrAfterTheFirst)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const DateRange month{QStringLiteral("This month"), istMidnightMillis(2025, 6, 1),
                          istMidnightMillis(2025, 7, 1)};
    std::optional<std::optional<DateRange>> result;
    auto pick = [&]() -> QCoro::Task<> {
        result = co_await pickCustomDateRange(&window, month, istMidnightMillis(2025, 6, 15));
    };
    pick();
    const OpenPicker picker = waitForPicker();
    ASSERT_TRUE(picker.dialog && picker.from && picker.to);
    // 10 August is past the shown last day, 30 June, so the second calendar has to move its
    // minimum and its selection.
    picker.from->setSelectedDate(QDate(2025, 8, 10));
    EXPECT_EQ(picker.to->minimumDate(), QDate(2025, 8, 10));
    EXPECT_EQ(picker.to->selectedDate(), QDate(2025, 8, 10));
    // Before the new minimum, so the calendar holds the selection at 10 August.
    picker.to->setSelectedDate(QDate(2025, 8, 1));
    EXPECT_EQ(picker.to->selectedDate(), QDate(2025, 8, 10));
    press(picker.dialog, "dateRangeApply");
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->label, QStringLiteral("Custom"));
    EXPECT_EQ((*result)->fromMillis, istMidnightMillis(2025, 8, 10));
    EXPECT_EQ((*result)->toMillis - (*result)->fromMillis, kMillisPerDay);
}

// A period reaching outside the limits opens clamped to them; cancelling gives nothing.
TEST(DateRangePicker, ClampsTheFirstRangeAndCancelGivesNothing)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Runs past both limits, which for 2025 are 1 January 2015 and 31 December 2026.
    const DateRange wide{QStringLiteral("Custom"), istMidnightMillis(2010, 1, 1),
                         istMidnightMillis(2040, 1, 1)};
    std::optional<std::optional<DateRange>> result;
    auto pick = [&]() -> QCoro::Task<> {
        result = co_await pickCustomDateRange(&window, wide, istMidnightMillis(2025, 6, 15));
    };
    pick();
    const OpenPicker picker = waitForPicker();
    ASSERT_TRUE(picker.dialog && picker.from && picker.to);
    EXPECT_EQ(picker.from->selectedDate(), QDate(2015, 1, 1));
    EXPECT_EQ(picker.to->selectedDate(), QDate(2026, 12, 31));
    press(picker.dialog, "dateRangeCancel");
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    // Unwraps the outer optional: the coroutine did finish, but without a range.
    EXPECT_EQ(*result, std::nullopt);
}

} // namespace
