/*
 * Checks what is shown of a party's ledger and of the party list. partyStatementData cuts a
 * PartyLedgerSource down to one DateRange, and partyStatementCsvRows with toCsv turns the result
 * into a file. The statement's closing balance stops at the end of the range, while
 * outstandingPaise counts later entries too, and the credit limit line and the reminder depend on
 * the second. Amounts are signed paise: plus is what the party owes, minus is what it is owed.
 * Most tests build their data in memory; one reads it from a database.
 */
#include "money/books_fixture.h"
#include "parties/party_ledger_data.h"
#include "parties/party_list.h"
#include "parties/party_repository.h"
#include "shared/csv.h"
#include "shared/ist_date.h"
#include "shared/scoped_time_zone.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// Entries and range bounds both come from here, so an entry dated on a bound is exactly equal to
// it. The tests of the first and last day rely on that.
std::int64_t dayPartyLedgerData(int y, int m, int d)
{
    return istMidnightMillis(y, m, d);
}

// The end is exclusive: 1 April 2026 is the first moment outside the range, and the last day shown
// is 31 March.
const DateRange kFy2025{QStringLiteral("This FY"), dayPartyLedgerData(2025, 4, 1),
                        dayPartyLedgerData(2026, 4, 1)};

Party partyNamed(const char *name, std::int64_t opening, const char *balanceType)
{
    Party party;
    party.id = 7;
    party.name = QString::fromUtf8(name);
    party.openingBalancePaise = opening;
    party.balanceType = QString::fromLatin1(balanceType);
    return party;
}

} // namespace

// The whole file, byte for byte: headings, the opening, one row per entry with its
// particulars, empty cells for zero debits and credits, negative balances with a minus.
TEST(PartyLedgerData, StatementCsvIsExact)
{
    // The entries sit on the edges of the range. The March 2025 invoice comes before it and goes
    // into the opening balance: 100000 + 50000 = 150000. The payment on 1 April 2025 is inside,
    // and the invoice on 1 April 2026 is outside.
    const PartyLedgerSource source{
        partyNamed("A&B, Traders", 100000, "receivable"),
        {
            {QStringLiteral("invoice"), dayPartyLedgerData(2025, 3, 15), QStringLiteral("INV-1"),
             50000},
            {QStringLiteral("payment"), dayPartyLedgerData(2025, 4, 1), QStringLiteral("INV-1"),
             -150000},
            {QStringLiteral("credit_note"), dayPartyLedgerData(2025, 6, 2), QStringLiteral("CN-1"),
             -32000},
            {QStringLiteral("on_account_out"), dayPartyLedgerData(2026, 3, 31), QString(), 1050},
            {QStringLiteral("invoice"), dayPartyLedgerData(2026, 4, 1), QStringLiteral("INV-9"),
             99900},
        }};
    const PartyStatementData data = partyStatementData(source, kFy2025);
    const QString csv = toCsv(partyStatementCsvRows(kFy2025, data));
    // The balance runs 150000 - 150000 = 0, then -32000, then -32000 + 1050 = -30950. The closing
    // row totals the period's debits, 1050, and credits, 150000 + 32000 = 182000. The name is
    // quoted because it contains a comma, and no line break follows the last row.
    const QString expected =
        QStringLiteral("Statement,\"A&B, Traders\"\r\n"
                       "01/04/2025 to 31/03/2026\r\n"
                       "\r\n"
                       "Date,Particulars,Debit,Credit,Balance\r\n"
                       ",Opening balance,,,1500.00\r\n"
                       "01/04/2025,Payment received · vs INV-1,,1500.00,0.00\r\n"
                       "02/06/2025,Credit note · CN-1,,320.00,-320.00\r\n"
                       "31/03/2026,Paid on account,10.50,,-309.50\r\n"
                       ",Closing balance,10.50,1820.00,-309.50");
    EXPECT_EQ(csv, expected);
    // What the party owes today counts the later invoice too.
    EXPECT_EQ(data.statement.closing, -30950);
    EXPECT_EQ(data.outstandingPaise, -30950 + 99900);
}

// The file name's days are IST calendar days wherever the machine is.
TEST(PartyLedgerData, FileNameUsesIstDaysInAnyZone)
{
    // Midnight IST on 1 April is still 31 March in Los Angeles, and late evening IST on 31 March
    // is already 1 April in Kiritimati. Using the machine's zone would thus shift one of the two
    // dates.
    for (const char *zone : {"Asia/Kolkata", "America/Los_Angeles", "Pacific/Kiritimati", "UTC"}) {
        SCOPED_TRACE(zone);
        const ScopedTimeZone scoped(zone);
        // The name is put in lower case, with hyphens in place of "&" and the space.
        EXPECT_EQ(partyStatementFileName(QStringLiteral("A&B Traders"), kFy2025),
                  QStringLiteral("tarsin-statement-a-b-traders-2025-04-01_to_2026-03-31.csv"));
    }
}

TEST(PartyLedgerData, ParticularsAndDrCr)
{
    // The on-account kinds leave the reference out even when one is passed. An unknown kind falls
    // back to the sales wording.
    const std::pair<const char *, const char *> kinds[] = {
        {"invoice", "Sales · R1"},
        {"credit_note", "Credit note · R1"},
        {"purchase", "Purchase · R1"},
        {"debit_note", "Debit note · R1"},
        {"payment", "Payment received · vs R1"},
        {"payment_out", "Payment made · vs R1"},
        {"on_account_in", "Advance received"},
        {"on_account_out", "Paid on account"},
        {"something_new", "Sales · R1"},
    };
    for (const auto &[kind, text] : kinds)
        EXPECT_EQ(statementParticulars(QString::fromLatin1(kind), QStringLiteral("R1")),
                  QString::fromUtf8(text));
    // The suffix replaces the sign: plus gives Dr, minus gives Cr without a minus, and zero has
    // neither.
    EXPECT_EQ(formatBalanceDrCr(0), QStringLiteral("₹0.00"));
    EXPECT_EQ(formatBalanceDrCr(150000), QStringLiteral("₹1,500.00 Dr"));
    EXPECT_EQ(formatBalanceDrCr(-10000), QStringLiteral("₹100.00 Cr"));
}

// The limit line and the reminder follow what the party owes today, not the period's closing.
TEST(PartyLedgerData, LimitLineAndReminderUseTheActualOutstanding)
{
    Party party = partyNamed("Asha", 0, "receivable");
    // Without a limit there is no line at all, whatever is owed.
    EXPECT_EQ(creditLimitLine(party, 500), std::nullopt);
    party.creditLimitPaise = 0;
    // A limit of 0 is a real limit, so a single paisa exceeds it.
    const auto over = creditLimitLine(party, 1);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->exceeded);
    EXPECT_EQ(over->text, QStringLiteral("Limit ₹0.00 · Outstanding ₹0.01 ⚠"));
    party.creditLimitPaise = 100000;
    // Owing exactly the limit does not exceed it.
    EXPECT_FALSE(creditLimitLine(party, 100000)->exceeded);

    // Last month closed at 500 rupees owed; an invoice of this month takes it past the limit.
    const PartyLedgerSource source{party,
                                   {{QStringLiteral("invoice"), dayPartyLedgerData(2025, 5, 10),
                                     QStringLiteral("INV-1"), 50000},
                                    {QStringLiteral("invoice"), dayPartyLedgerData(2025, 6, 3),
                                     QStringLiteral("INV-2"), 80000}}};
    const DateRange may{QStringLiteral("Last month"), dayPartyLedgerData(2025, 5, 1),
                        dayPartyLedgerData(2025, 6, 1)};
    // May holds just the first invoice, 50000. Outstanding is 50000 + 80000 = 130000, above the
    // limit of 100000, although the closing balance is below it.
    const PartyStatementData data = partyStatementData(source, may);
    EXPECT_EQ(data.statement.closing, 50000);
    EXPECT_EQ(data.outstandingPaise, 130000);
    EXPECT_TRUE(creditLimitLine(data.party, data.outstandingPaise)->exceeded);

    // A period after a settling payment closes at 0, yet the party still owes.
    const PartyLedgerSource paidLater{partyNamed("Ravi", 0, "receivable"),
                                      {{QStringLiteral("invoice"), dayPartyLedgerData(2025, 7, 1),
                                        QStringLiteral("INV-3"), 20000}}};
    // The invoice is dated 1 July, the exclusive end of this range, so June closes at 0 while
    // 20000 is outstanding.
    const PartyStatementData june =
        partyStatementData(paidLater, {QStringLiteral("Custom"), dayPartyLedgerData(2025, 6, 1),
                                       dayPartyLedgerData(2025, 7, 1)});
    EXPECT_EQ(june.statement.closing, 0);
    EXPECT_TRUE(offersReminder(june.outstandingPaise));
    EXPECT_FALSE(offersReminder(0));
    // A negative amount means the party is owed money, so there is nothing to remind it of.
    EXPECT_FALSE(offersReminder(-1));
}

TEST(PartyLedgerData, LedgerSourceReadsTheLivePartyWithAllItsEntries)
{
    TestDatabase t;
    const auto [live, gone] = t.run([](Connection &c) {
        const std::int64_t asha = books::addParty(c, QStringLiteral("Asha"), 10000);
        books::sale(c, asha, 50000, books::day(2025, 5, 1), QStringLiteral("INV-1"));
        const std::int64_t old = books::addParty(c, QStringLiteral("Old"));
        // The row stays in the table, so the nullopt for this id below comes from the deleted mark
        // and not from a missing row.
        c.execute(QStringLiteral("UPDATE parties SET deleted_at = 1 WHERE id = ?"), {old});
        return std::pair(asha, old);
    });
    PartyRepository repository(t.db());
    const auto source = await(repository.getPartyLedgerSource(live));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->party.name, QStringLiteral("Asha"));
    // The opening balance of 10000 belongs to the party and is not listed as an entry; the sale is
    // the one entry.
    ASSERT_EQ(source->entries.size(), 1u);
    EXPECT_EQ(source->entries[0].amountPaise, 50000);
    EXPECT_EQ(await(repository.getPartyLedgerSource(gone)), std::nullopt);
    EXPECT_EQ(await(repository.getPartyLedgerSource(999)), std::nullopt);
}

TEST(PartyList, ScopeGroupAndSearch)
{
    // A nullptr leaves the field unset, which is not the same as an empty string.
    const auto row = [](const char *name, const char *type, const char *gstin, const char *phone,
                        const char *group) {
        PartyListRow r;
        r.name = QString::fromUtf8(name);
        r.type = QString::fromLatin1(type);
        if (gstin)
            r.gstin = QString::fromLatin1(gstin);
        if (phone)
            r.phone = QString::fromLatin1(phone);
        if (group)
            r.groupUuid = QString::fromLatin1(group);
        return r;
    };
    const PartyListRow rows[] = {
        row("asha stores", "customer", "27ABCDE1234F1Z5", nullptr, "g1"),
        row("Ravi Traders", "vendor", nullptr, "9827000000", nullptr),
        row("Both Ways", "both", nullptr, nullptr, "g1"),
    };
    struct Case
    {
        PartyScope scope;
        const char *group;
        const char *query;
        bool expected[3];
    };
    // The expected flags follow the order of rows: asha stores, Ravi Traders, Both Ways. A party
    // of type "both" passes either scope. The query "27" finds the first by GSTIN and the second
    // by the digits inside its phone number, and "way" finds "Both Ways" despite the capital.
    // Scope, group and query must all match.
    const Case cases[] = {
        {PartyScope::Both, nullptr, "", {true, true, true}},
        {PartyScope::Customers, nullptr, "", {true, false, true}},
        {PartyScope::Vendors, nullptr, "", {false, true, true}},
        {PartyScope::Both, "g1", "", {true, false, true}},
        {PartyScope::Both, nullptr, "27", {true, true, false}},
        {PartyScope::Both, nullptr, "asha stores", {true, false, false}},
        {PartyScope::Vendors, "g1", "way", {false, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        // No group means no filtering by group; it does not pick out the parties without one.
        const std::optional<QString> group =
            c.group ? std::optional(QString::fromLatin1(c.group)) : std::nullopt;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(partyMatchesFilter(rows[i], c.scope, group, QString::fromLatin1(c.query)),
                      c.expected[i])
                << i;
    }
    PartyListRow state = rows[0];
    // No state code is set, so the state comes from the first two digits of the GSTIN, 27.
    EXPECT_EQ(partyStateLabel(state), QStringLiteral("Maharashtra (27)"));
    state.stateCode = QStringLiteral("X1");
    // A state code that is set wins over the GSTIN, and one with no known name is shown as it is.
    EXPECT_EQ(partyStateLabel(state), QStringLiteral("X1"));
    // With neither a state code nor a GSTIN there is no label.
    EXPECT_EQ(partyStateLabel(rows[1]), std::nullopt);
}
