/*
 * Exercises the two statement builders, for a party and for a money account, on small hand-made
 * ledgers. Both fold entries dated before `from` into the opening, turn those from `from` up to
 * but not including `to` into date-ordered rows with a running balance, and leave later ones out.
 * The ledgers are given out of date order, so the expected rows check the sorting too. Amounts are
 * signed: a positive one lands in debit or in, a negative one in credit or out.
 */
#include "money/account_statement.h"
#include "parties/party_statement.h"
#include "shared/ist_date.h"

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// Midnight in Indian time, so the period bounds and the entry dates are made by the same rule.
std::int64_t dayPartyStatement(int y, int m, int d)
{
    return istMidnightMillis(y, m, d);
}

// The reference is the same "ref" each time, since these tests tell entries apart by kind, date
// and amount.
PartyLedgerEntry entry(const char *kind, std::int64_t date, std::int64_t amount)
{
    return {QString::fromUtf8(kind), date, QStringLiteral("ref"), amount};
}

} // namespace

TEST(PartyStatement, EntriesBeforeThePeriodFoldIntoTheOpeningAndLaterOnesTakeNoPart)
{
    const std::vector<PartyLedgerEntry> entries = {
        entry("payment", dayPartyStatement(2025, 5, 1), -30000), // exactly at `to`
        entry("invoice", dayPartyStatement(2025, 4, 10), 20000),
        entry("invoice", dayPartyStatement(2025, 3, 15), 50000),
    };
    const PartyStatement s =
        buildPartyStatement(QStringLiteral("receivable"), dayPartyStatement(2025, 4, 1), 100000,
                            entries, dayPartyStatement(2025, 5, 1));
    // 100000 brought in plus the March invoice of 50000.
    EXPECT_EQ(s.opening, 150000);
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0],
              (PartyStatementRow{QStringLiteral("invoice"), dayPartyStatement(2025, 4, 10),
                                 QStringLiteral("ref"), 20000, 0, 170000}));
    // Totals cover the rows alone: the 50000 folded into the opening is not counted again.
    EXPECT_EQ(s.totalDebit, 20000);
    EXPECT_EQ(s.totalCredit, 0);
    EXPECT_EQ(s.closing, 170000);
}

TEST(PartyStatement, BoundsSignsAndEmptyPeriods)
{
    const std::int64_t from = dayPartyStatement(2025, 4, 1);
    const std::int64_t to = dayPartyStatement(2025, 5, 1);
    const std::vector<PartyLedgerEntry> entries = {
        entry("debit_note", from + 5, 700),
        entry("credit_note", from, -300),
        entry("payment_out", to - 1, 200),
        entry("invoice", to, 99999),
    };
    const PartyStatement s =
        buildPartyStatement(QStringLiteral("receivable"), from, 0, entries, to);
    ASSERT_EQ(s.rows.size(), 3u);
    // Both edges are probed: `from` and `to - 1` are inside, `to` itself is outside, so the 99999
    // never shows.
    EXPECT_EQ(s.rows[0].kind, QStringLiteral("credit_note")); // dated exactly at from: a row
    EXPECT_EQ(s.rows[0].credit, 300);
    EXPECT_EQ(s.rows[1].debit, 700);
    EXPECT_EQ(s.rows[2].debit, 200);
    // 0 - 300 + 700 + 200 = 600, which is also debits of 900 less credits of 300.
    EXPECT_EQ(s.closing, 600);
    EXPECT_EQ(s.totalDebit - s.totalCredit, s.closing - s.opening);

    const PartyStatement payable =
        buildPartyStatement(QStringLiteral("payable"), from, 10000, {}, to);
    EXPECT_TRUE(payable.rows.empty());
    // A payable opening is stored positive but enters the statement negative, and with no rows it
    // is the closing as well.
    EXPECT_EQ(payable.opening, -10000);
    EXPECT_EQ(payable.closing, -10000);
}

TEST(AccountStatement, UsesTheSameFoldWithInAndOutColumns)
{
    const std::int64_t from = dayPartyStatement(2025, 4, 1);
    const std::int64_t to = dayPartyStatement(2025, 4, 3);
    const std::vector<AccountLedgerEntry> entries = {
        {QStringLiteral("transfer_in"), dayPartyStatement(2025, 4, 2), QStringLiteral("from HDFC"),
         1000},
        {QStringLiteral("adjustment_add"), from, QString(), 500},
        {QStringLiteral("payment_out"), dayPartyStatement(2025, 3, 2), QStringLiteral("rent"),
         -300},
        {QStringLiteral("adjustment_reduce"), to, QString(), -50},
    };
    const AccountStatement s = buildAccountStatement(from, -200, entries, to);
    // -200 brought in and the March payment of -300 give -500.
    EXPECT_EQ(s.opening, -500); // an account's opening keeps its own sign
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0],
              (AccountStatementRow{QStringLiteral("adjustment_add"), from, QString(), 500, 0, 0}));
    EXPECT_EQ(s.rows[1].description, QStringLiteral("from HDFC"));
    // The running balance goes from -500 to 0 with the adjustment of 500, then to 1000 with the
    // transfer.
    EXPECT_EQ(s.rows[1].balance, 1000);
    EXPECT_EQ(s.totalIn, 1500);
    // The reduction of 50 is dated exactly at `to`, so nothing counts as out.
    EXPECT_EQ(s.totalOut, 0);
    EXPECT_EQ(s.closing, 1000);
}
