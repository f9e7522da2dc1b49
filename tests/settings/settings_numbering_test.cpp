/*
 * Checks the text of invoice numbers, the warnings about their length, the lookup of stored
 * counters, the turn of the financial year and the outcome of profile writes. The text and warning
 * tests call functions on plain values, passing the year as a label and the time in milliseconds.
 * The counter and profile tests use a TestDatabase, changing rows with raw SQL and then going
 * through the functions under test. A counter holds the last number used, so callers add one
 * before asking for the next text.
 */
#include "company/company_repository.h"
#include "database/connection.h"
#include "settings/settings_invoice_numbering.h"
#include "settings/settings_profile_write.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "support/test_database.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace tarsin;

TEST(InvoiceNumberingTest, NextNumberText)
{
    struct Case
    {
        const char *prefix;
        const char *series;
        std::int64_t number;
        const char *text;
    };
    // The number is padded to four digits but never cut: 1 becomes 0001, while 10000 keeps its
    // five digits. An empty series drops its slash as well. Nothing is put between prefix and
    // year, so the dash in RT-2025-26 comes from the prefix itself.
    const Case cases[] = {
        {"INV", "", 1, "INV2025-26/0001"},
        {"INV", "B", 42, "INV2025-26/B/0042"},
        {"INV", "", 42, "INV2025-26/0042"},
        {"RT-", "", 10000, "RT-2025-26/10000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nextInvoiceNumberText(QString::fromUtf8(c.prefix), QStringLiteral("2025-26"),
                                        QString::fromUtf8(c.series), c.number),
                  QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(invoiceSeriesNote(QStringLiteral("2025-26"), QStringLiteral("B"))
                    .startsWith(QStringLiteral("This device numbers on series \u201cB\u201d "
                                               "(numbers like INV2025-26/B/0042).")));
    // A device without a series still gets an example with the letter B, to show what numbers with
    // a letter look like.
    EXPECT_TRUE(invoiceSeriesNote(QStringLiteral("2025-26"), QString())
                    .contains(QStringLiteral("(numbers like INV2025-26/B/0042), so")));
}

TEST(InvoiceNumberingTest, WarnsWhenAPrefixMakesNumbersTooLongToFile)
{
    const QString fy = QStringLiteral("2025-26");
    // INV2025-26/B/0001 is 17 characters: the device's series letter passes the limit.
    EXPECT_EQ(
        numberLengthWarning(QStringLiteral("INV"), fy, QStringLiteral("B")),
        QStringLiteral("Numbers like INV2025-26/B/0001 are 17 characters long; the GSTR-1 "
                       "file allows at most 16. Choose a shorter prefix than \u201cINV\u201d."));
    // INV2025-26/0001 is 15 characters and IN2025-26/B/0001 is exactly 16, so both pass.
    // SALES2025-26/0001 is 17 and is warned about.
    EXPECT_FALSE(numberLengthWarning(QStringLiteral("INV"), fy, QString()).has_value());
    EXPECT_FALSE(numberLengthWarning(QStringLiteral("IN"), fy, QStringLiteral("B")).has_value());
    EXPECT_TRUE(numberLengthWarning(QStringLiteral("SALES"), fy, QString()).has_value());
}

TEST(InvoiceNumberingTest, WarnsWhenTheYearsPaceTakesNumbersPastSixteen)
{
    const QString fy = QStringLiteral("2025-26");
    // At the midpoint the count so far is doubled to get the year's total. That makes 49,000 into
    // 98,000, still five digits and 16 characters with INV, while 5,000 on series B becomes
    // 10,000, and IN2025-26/B/10000 is 17.
    const std::int64_t midYear = fyStartMillis(fy) + (fyEndMillis(fy) - fyStartMillis(fy)) / 2;
    // Half the year gone: 50,000 sales so far make 100,000 by March, and INV2025-26/100000
    // is 17 characters.
    EXPECT_EQ(counterLengthWarning(QStringLiteral("INV"), fy, QString(), 50'000, midYear),
              QStringLiteral("At this year\u2019s pace the counter passes 99999 before the year "
                             "ends: numbers like INV2025-26/100000 are 17 characters long, and "
                             "the GSTR-1 file allows at most 16. Choose a shorter prefix than "
                             "\u201cINV\u201d."));
    EXPECT_FALSE(
        counterLengthWarning(QStringLiteral("INV"), fy, QString(), 49'000, midYear).has_value());
    EXPECT_FALSE(counterLengthWarning(QStringLiteral("IN"), fy, QString(), 50'000, midYear)
                     .has_value()); // IN2025-26/100000 is 16
    // Nothing issued yet, or a prefix too long from the first number (the other warning).
    EXPECT_FALSE(counterLengthWarning(QStringLiteral("INV"), fy, QString(), 0, midYear));
    EXPECT_FALSE(counterLengthWarning(QStringLiteral("INV"), fy, QStringLiteral("B"), 9, midYear));
    // The series letter makes the numbers longer sooner.
    EXPECT_TRUE(counterLengthWarning(QStringLiteral("IN"), fy, QStringLiteral("B"), 5'000, midYear)
                    .has_value());
}

TEST(InvoiceNumberingTest, ReadsTheCounterOfTheYearAndSeries)
{
    test::TestDatabase t;
    t.run([](Connection &c) {
        // The credit note, the earlier year and series C hold different numbers, so a lookup that
        // left out the document type, year or series could not match all the cases below.
        const char *rows[] = {
            "INSERT INTO document_counters (fy, doc_type, last_number) VALUES "
            "('2025-26', 'invoice', 41), ('2025-26', 'credit_note', 7), "
            "('2024-25', 'invoice', 900)",
            "INSERT INTO device_series_counters (fy, doc_type, series, last_number) VALUES "
            "('2025-26', 'invoice', 'B', 9999), ('2025-26', 'invoice', 'C', 3)",
        };
        for (const char *sql : rows)
            c.execute(QString::fromLatin1(sql));
    });
    struct Case
    {
        const char *fy;
        const char *series;
        std::int64_t last;
    };
    // An empty series reads document_counters and a letter reads device_series_counters. A missing
    // row counts as 0, and series D does not fall back to the shared 41.
    const Case cases[] = {
        {"2025-26", "", 41},    {"2024-25", "", 900}, {"2026-27", "", 0},
        {"2025-26", "B", 9999}, {"2025-26", "C", 3},  {"2025-26", "D", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fy) + "/" + c.series);
        const QString fy = QString::fromLatin1(c.fy);
        const QString series = QString::fromLatin1(c.series);
        EXPECT_EQ(t.run([&](Connection &conn) { return readLastInvoiceNumber(conn, fy, series); }),
                  c.last);
    }
    EXPECT_EQ(nextInvoiceNumberText(QStringLiteral("INV"), QStringLiteral("2025-26"),
                                    QStringLiteral("B"), 9999 + 1),
              QStringLiteral("INV2025-26/B/10000"));
}

TEST(InvoiceNumberingTest, FirstOfAprilStartsTheNewYearsCounter)
{
    // 31 March 23:59 IST and 1 April 00:00 IST.
    const std::int64_t april1 = fyStartMillis(QStringLiteral("2026-27"));
    // 60000 ms is one minute. The start of a year belongs to that year, so the label changes
    // exactly at april1.
    EXPECT_EQ(fyLabelForMillis(april1 - 60000), QStringLiteral("2025-26"));
    EXPECT_EQ(fyLabelForMillis(april1), QStringLiteral("2026-27"));
}

TEST(ProfileWriteTest, AnUpdateWithoutALiveRowIsReportedNotSaved)
{
    test::TestDatabase t;
    CompanyRepository repository(t.db());
    // The write's future yields a bool; awaitProfileWrite turns it into an empty optional when a
    // row was saved, or into the message to show when none was.
    auto outcome = [&](QFuture<bool> write) {
        return QCoro::waitFor(awaitProfileWrite(std::move(write)));
    };
    const QString missing =
        QStringLiteral("Could not save: the business profile no longer exists.");
    // The database has no profile row yet, so these updates find nothing to change.
    EXPECT_EQ(outcome(repository.setDefaultPrintFormat(QStringLiteral("A5"))), missing);
    EXPECT_EQ(outcome(repository.setUpiSettings(QStringLiteral("a@b"), QString(), true)), missing);

    test::await(repository.createCompanyProfile(
        QStringLiteral("Ram"), QString(), false, QStringLiteral("33"), QString(), QString(),
        QString(), QStringLiteral("INV"), QStringLiteral("A4")));
    // The same call as before now succeeds, so the row alone makes the difference.
    EXPECT_EQ(outcome(repository.setDefaultPrintFormat(QStringLiteral("A5"))), std::nullopt);
    t.run([](Connection &c) {
        // The row stays in the table and is just marked as deleted, so the update has to leave out
        // marked rows to report it as gone.
        c.execute(QStringLiteral("UPDATE company_profile SET deleted_at = 1"));
    });
    EXPECT_EQ(outcome(repository.updateBusinessProfile(QStringLiteral("Ram"), QString(), false,
                                                       QStringLiteral("33"), QString(), QString(),
                                                       QString(), QStringLiteral("INV"))),
              missing);
}
