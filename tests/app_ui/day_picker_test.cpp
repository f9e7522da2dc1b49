/*
 * Runs the single day picker through its coroutine and acts as the user on its calendar and
 * buttons. Each test starts pickIstDay with a setup whose object names are what the test later
 * uses to find the dialog and its parts, then picks or cancels and waits for the result. Stored
 * values and results are instants in milliseconds, while the calendar deals in days, so the checks
 * centre on converting between them in Indian time.
 */
#include "shared/ist_date.h"
#include "shared/scoped_time_zone.h"
#include "shared/ui/day_picker.h"
#include "support/wait.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "colour_checks.h"

using namespace tarsin;

namespace {

// Gives null until a visible widget has the name, which lets callers poll it while the dialog
// opens.
QWidget *visibleWidget(const QString &objectName)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == objectName && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The picker starts on the IST day of what is stored and gives back the IST midnight of the
// picked day, whatever zone the machine is in; values the older pickers stored at 00:00 UTC
// still open on their own day.
TEST(DayPicker, StartsOnTheIstDayAndGivesItsIstMidnightInAnyZone)
{
    // A stored instant, the day the calendar must open on, and the day the test then picks, under
    // one machine time zone.
    struct Case
    {
        const char *zone;
        std::int64_t stored;
        QDate shownFirst;
        QDate picked;
    };
    // In India this is 05:30 on the same 29 February, so the day is unchanged.
    const std::int64_t utcMidnightLeapDay = 1'709'164'800'000; // 29/02/2024 00:00 UTC
    // Chosen so that the machine's own date would be wrong. IST midnight of 31 March is still 30
    // March in New York, and a minute before IST midnight of 1 April is already 1 April on
    // Kiritimati. The UTC case picks the day already shown, and must still return IST midnight
    // rather than the stored instant.
    const Case cases[] = {
        {"Asia/Kolkata", istMidnightMillis(2025, 3, 31), QDate(2025, 3, 31), QDate(2025, 4, 1)},
        {"America/New_York", istMidnightMillis(2025, 3, 31), QDate(2025, 3, 31),
         QDate(2025, 3, 30)},
        {"Pacific/Kiritimati", istMidnightMillis(2025, 4, 1) - 60'000, QDate(2025, 3, 31),
         QDate(2025, 12, 31)},
        {"UTC", utcMidnightLeapDay, QDate(2024, 2, 29), QDate(2024, 2, 29)},
    };
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const DayPickerSetup setup{QStringLiteral("Date"),
                               QStringLiteral("dayPicker"),
                               QStringLiteral("dayCalendar"),
                               QStringLiteral("OK"),
                               QStringLiteral("dayOk"),
                               QStringLiteral("dayCancel"),
                               QDate(2000, 1, 1),
                               QDate(2100, 1, 1),
                               360,
                               false};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        const test::ScopedTimeZone zone(c.zone);
        // Outer level: the coroutine has finished. Inner level: a day was picked.
        std::optional<std::optional<std::int64_t>> result;
        auto pick = [&]() -> QCoro::Task<> {
            result = co_await pickIstDay(&window, setup, c.stored);
        };
        pick();
        QWidget *dialog = nullptr;
        ASSERT_TRUE(
            test::spinUntil([&] { return (dialog = visibleWidget(QStringLiteral("dayPicker"))); }));
        auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("dayCalendar"));
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->selectedDate(), c.shownFirst);
        calendar->setSelectedDate(c.picked);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dayOk")),
                          Qt::LeftButton);
        ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, istMidnightMillis(c.picked.year(), c.picked.month(), c.picked.day()));
    }
}

TEST(DayPicker, CancelGivesNothing)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Value-initialised, so the texts and names not set below stay empty; this test needs just the
    // dialog and its Cancel button.
    DayPickerSetup setup{};
    setup.dialogName = QStringLiteral("dayPicker");
    setup.cancelName = QStringLiteral("dayCancel");
    setup.first = QDate(2000, 1, 1);
    setup.last = QDate(2100, 1, 1);
    std::optional<std::optional<std::int64_t>> result;
    auto pick = [&]() -> QCoro::Task<> {
        result = co_await pickIstDay(&window, setup, istMidnightMillis(2025, 1, 1));
    };
    pick();
    QWidget *dialog = nullptr;
    ASSERT_TRUE(
        test::spinUntil([&] { return (dialog = visibleWidget(QStringLiteral("dayPicker"))); }));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dayCancel")),
                      Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    // The coroutine has ended, but the inner optional is empty although a day was shown.
    EXPECT_EQ(*result, std::nullopt);
}

// The keyboard starts in the calendar: arrows move the day and Enter picks it. The month and
// year header reads against its own background.
TEST(DayPicker, ArrowsMoveTheDayAndTheHeaderReads)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    DayPickerSetup setup{};
    setup.dialogName = QStringLiteral("dayPicker");
    setup.calendarName = QStringLiteral("dayCalendar");
    setup.okText = QStringLiteral("OK");
    setup.first = QDate(2000, 1, 1);
    setup.last = QDate(2100, 1, 1);
    std::optional<std::optional<std::int64_t>> result;
    auto pick = [&]() -> QCoro::Task<> {
        result = co_await pickIstDay(&window, setup, istMidnightMillis(2025, 1, 10));
    };
    pick();
    QWidget *dialog = nullptr;
    ASSERT_TRUE(
        test::spinUntil([&] { return (dialog = visibleWidget(QStringLiteral("dayPicker"))); }));
    auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("dayCalendar"));
    // The focus may sit on a child of the calendar rather than the calendar itself, so an ancestor
    // test is used. The keys below go to whichever widget has it.
    ASSERT_TRUE(test::spinUntil([&] {
        return QApplication::focusWidget() && calendar->isAncestorOf(QApplication::focusWidget());
    }));

    QWidget *bar = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_TRUE(bar && month);
    const QImage header = bar->grab().toImage();
    // A pixel at the left edge, halfway down, stands for the bar's background.
    const QColor background = header.pixelColor(1, header.height() / 2);
    // 1.0 is the ratio of two equal colours, the lowest there is, so text that cannot be told from
    // the bar leaves it there.
    double best = 1.0;
    // Relative to the button's parent, so using it as image coordinates relies on the bar being
    // that parent.
    const QRect text = month->geometry();
    // Takes the highest contrast found, because glyph edges blend into the background and just the
    // core of a stroke has the text's full colour.
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x)
            best = std::max(best, test::contrastRatio(header.pixelColor(x, y), background));
    }
    EXPECT_GE(best, 4.5) << "month text on " << background.name().toStdString();

    // Right adds a day, 10 to 11 January; Down adds a week, 11 to 18.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 1, 11));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 1, 18));
    // Confirms from the calendar without a click on OK, and the result must be the day the arrows
    // reached, not the one the picker opened on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, istMidnightMillis(2025, 1, 18));
}

} // namespace
