/*
 * Checks that a date inside a closed financial year is refused and that dates outside it pass.
 * Each test makes its own database, writes closure rows through `run`, and only then asks the
 * guard, whose answer depends on those rows. Two tests go through `refusal`, which turns the
 * thrown exception into a label to compare; the last uses the overload that takes a connection and
 * reads the exception's message.
 */
#include "database/change_set_writer.h"
#include "database/tables/all_tables.h"
#include "safety/closed_financial_year_exception.h"
#include "safety/fy_lock_guard.h"
#include "shared/ist_date.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Leaving out `deletedAt` gives a live row; passing a value gives a deleted one. The closing time
// and snapshot are fixed fillers that no test here reads back.
void addClosure(Connection &c, const QString &label, const QString &status,
                std::optional<std::int64_t> deletedAt = std::nullopt)
{
    FyClosuresCompanion closure;
    closure.fyLabel = label;
    closure.status = status;
    closure.closedAt = std::int64_t{1};
    closure.snapshotJson = QStringLiteral("{}");
    closure.deletedAt = deletedAt;
    insert(c, closure);
}

// The label the guard refused, or an empty text when the date was let through.
QString refusal(TestDatabase &t, std::int64_t date)
{
    try {
        // A new guard is built for each call, so nothing held in a guard object carries over from
        // one check to the next. Any other exception type passes through and fails the test.
        await(FyLockGuard(t.db()).assertDateOpen(date));
        return {};
    } catch (const ClosedFinancialYearException &e) {
        return e.fyLabel();
    }
}

} // namespace

TEST(FyLockGuard, RefusesExactlyTheDatesOfAClosedYear)
{
    TestDatabase t;
    t.run(
        [](Connection &c) { addClosure(c, QStringLiteral("2023-24"), QStringLiteral("closed")); });

    // Subtracting 1 ms from midnight on 1 April 2024 gives the last instant of 2023-24, so this
    // value and the next one sit on either side of the boundary.
    const std::int64_t lastMilliOfYear = istMidnightMillis(2024, 4, 1) - 1; // 18:29:59.999 UTC
    struct Case
    {
        const char *what;
        std::int64_t date;
        const char *refused;
    } cases[] = {
        {"first instant of the year", istMidnightMillis(2023, 4, 1), "2023-24"},
        {"February belongs to the year begun the April before", istMidnightMillis(2024, 2, 10),
         "2023-24"},
        {"31 March 23:59:59.999 IST", lastMilliOfYear, "2023-24"},
        {"1 April 00:00 IST starts the next year", lastMilliOfYear + 1, ""},
        {"the year before", istMidnightMillis(2023, 4, 1) - 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Qt treats a null QString and an empty one as equal, so the `{}` returned for an open
        // date matches an empty `refused` text.
        EXPECT_EQ(refusal(t, c.date), QString::fromUtf8(c.refused));
    }
}

TEST(FyLockGuard, OnlyALiveClosedRowLocks)
{
    TestDatabase t;
    t.run([](Connection &c) {
        addClosure(c, QStringLiteral("2022-23"), QStringLiteral("open"));
        // The status is closed here, so only the deletion mark can let 1 June 2021 through.
        addClosure(c, QStringLiteral("2021-22"), QStringLiteral("closed"), std::int64_t{5});
    });
    EXPECT_EQ(refusal(t, istMidnightMillis(2022, 6, 1)), QString());
    EXPECT_EQ(refusal(t, istMidnightMillis(2021, 6, 1)), QString());

    // Closing the reopened year again locks it at the very next check.
    t.run([](Connection &c) {
        c.execute(QStringLiteral("UPDATE fy_closures SET status = 'closed' WHERE fy_label = "
                                 "'2022-23'"));
    });
    EXPECT_EQ(refusal(t, istMidnightMillis(2022, 6, 1)), QStringLiteral("2022-23"));
}

TEST(FyLockGuard, TheRefusalTellsTheUserWhereToReopen)
{
    TestDatabase t;
    t.run(
        [](Connection &c) { addClosure(c, QStringLiteral("1999-00"), QStringLiteral("closed")); });
    try {
        // The exception is thrown inside the callback and has to come out of `run` with its type
        // intact to reach the catch below.
        t.run(
            [](Connection &c) { FyLockGuard::assertDateOpen(c, istMidnightMillis(1999, 12, 31)); });
        FAIL() << "the closed year was not refused";
    } catch (const ClosedFinancialYearException &e) {
        // 31 December 1999 lies in the year from April 1999 to March 2000, whose label ends in 00
        // across the century.
        EXPECT_EQ(e.message(), QStringLiteral("Financial year 1999-00 is closed. Reopen it in "
                                              "Settings \u2192 Business & Tax \u2192 Financial "
                                              "years to make changes."));
    }
}
