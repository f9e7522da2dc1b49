/*
 * Checks what a party owes or is owed, and the ledger behind it, against figures worked out by
 * hand. A positive balance is money the party owes: sales and money paid out raise it, purchases
 * and money received lower it. Several tests read one result in two ways that must agree, such as
 * the single balance and the map of parties, or a ledger page read in windows and a fold of the
 * whole ledger. Others pin query plans, so that the cost of a balance or a recount does not grow
 * unnoticed.
 */
#include "database/migrations/kept_balances.h"
#include "money/books_fixture.h"
#include "money/payment_input.h"
#include "money/payment_repository.h"
#include "money/payments_dao.h"
#include "parties/parties_dao.h"
#include "parties/party_balances_dao.h"
#include "parties/party_repository.h"
#include "shared/qt_printers.h"
#include "support/query_plan.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// The balance both ways, which must always agree for a live party.
std::int64_t balanceOf(TestDatabase &t, std::int64_t partyId)
{
    PartyRepository repository(t.db());
    const std::int64_t single = await(repository.partyOutstandingPaise(partyId));
    const auto map = t.run([](Connection &c) { return PartyBalancesDao(c).partyOutstanding(); });
    // A party missing from the map gives -999999, so it fails the comparison instead of passing as
    // a balance of 0. A failed expectation does not stop the test; the single balance is returned
    // either way.
    EXPECT_EQ(map.value(partyId, -999999), single) << "map and single balance disagree";
    return single;
}

} // namespace

TEST(PartyBalances, OpeningInvoicesAndPaymentsWithTheirSigns)
{
    TestDatabase t;
    struct Case
    {
        const char *what;
        const char *balanceType;
        bool vendor;
        std::int64_t expected;
    } cases[] = {
        {"customer, receivable opening", "receivable", false, 68000},
        {"customer, payable opening", "payable", false, -32000},
        {"vendor with a purchase, a payment out and a debit note", "receivable", true, -120000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t party = t.run([&](Connection &conn) {
            if (c.vendor) {
                // This branch does not read balanceType. Purchases count against the shop: -200000
                // for the bill, +50000 paid and +30000 for the debit note give -120000.
                const std::int64_t id = books::addParty(conn, QStringLiteral("Vendor"));
                const Invoice bill = books::addInvoice(conn, id, QStringLiteral("purchase"), 200000,
                                                       day(2024, 5, 1), QStringLiteral("PB-1"));
                books::payInvoice(conn, bill, {QStringLiteral("out"), 50000, day(2024, 5, 2)});
                books::addInvoice(conn, id, QStringLiteral("purchase_return"), -30000,
                                  day(2024, 5, 3), QStringLiteral("DN-1"));
                return id;
            }
            // The opening 50000 counts as +50000 or -50000 by its type. With 118000 sold and
            // 100000 received that makes 68000 or -32000.
            const std::int64_t id = books::addParty(conn, QStringLiteral("Customer"), 50000,
                                                    QString::fromUtf8(c.balanceType));
            // The customer cases share one database, so the party's row id, the last one inserted,
            // keeps their invoice numbers apart.
            const Invoice invoice = books::sale(conn, id, 118000, day(2024, 5, 1),
                                                QStringLiteral("S-%1").arg(conn.lastInsertRowId()));
            books::payInvoice(conn, invoice, {QStringLiteral("in"), 100000, day(2024, 5, 2)});
            return id;
        });
        EXPECT_EQ(balanceOf(t, party), c.expected);
    }
}

TEST(PartyBalances, LedgerEntriesCarryKindRefAndSign)
{
    TestDatabase t;
    const auto entries = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Both"));
        const Invoice sale = books::sale(c, id, 1000, day(2024, 4, 1), QStringLiteral("S-1"));
        books::addInvoice(c, id, QStringLiteral("sales_return"), -100, day(2024, 4, 2),
                          QStringLiteral("CN-1"));
        const Invoice bill = books::addInvoice(c, id, QStringLiteral("purchase"), 700,
                                               day(2024, 4, 3), QStringLiteral("PB-1"));
        books::addInvoice(c, id, QStringLiteral("purchase_return"), -70, day(2024, 4, 4),
                          QStringLiteral("DN-1"));
        books::payInvoice(c, sale, {QStringLiteral("in"), 400, day(2024, 4, 5)});
        books::payInvoice(c, bill, {QStringLiteral("out"), 300, day(2024, 4, 6)});
        books::payOnAccount(c, id, {QStringLiteral("in"), 50, day(2024, 4, 7)});
        books::payOnAccount(c, id, {QStringLiteral("out"), 20, day(2024, 4, 8)});
        return PartyBalancesDao(c).getPartyLedgerEntries(id);
    });
    // Sales and their returns keep the sign they are stored with, while purchases and their
    // returns have it turned: a purchase of 700 shows as -700, and a return stored as -70 shows as
    // 70. A payment carries the number of the bill it pays; one on account has none. Each row has
    // a day of its own, which fixes the order.
    const std::vector<PartyLedgerEntry> expected = {
        {QStringLiteral("invoice"), day(2024, 4, 1), QStringLiteral("S-1"), 1000},
        {QStringLiteral("credit_note"), day(2024, 4, 2), QStringLiteral("CN-1"), -100},
        {QStringLiteral("purchase"), day(2024, 4, 3), QStringLiteral("PB-1"), -700},
        {QStringLiteral("debit_note"), day(2024, 4, 4), QStringLiteral("DN-1"), 70},
        {QStringLiteral("payment"), day(2024, 4, 5), QStringLiteral("S-1"), -400},
        {QStringLiteral("payment_out"), day(2024, 4, 6), QStringLiteral("PB-1"), 300},
        {QStringLiteral("on_account_in"), day(2024, 4, 7), QString(), -50},
        {QStringLiteral("on_account_out"), day(2024, 4, 8), QString(), 20},
    };
    EXPECT_EQ(entries, expected);
}

TEST(PartyBalances, BouncedChequesAndDeletedRowsCountNowhere)
{
    TestDatabase t;
    const auto [party, chequeId, invoiceId] = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Customer"));
        const Invoice invoice = books::sale(c, id, 500000, day(2024, 6, 1), QStringLiteral("S-1"));
        const std::int64_t cheque = books::payInvoice(
            c, invoice, {QStringLiteral("in"), 100000, day(2024, 6, 2), QStringLiteral("cheque")});
        return std::tuple{id, cheque, invoice.id};
    });
    EXPECT_EQ(balanceOf(t, party), 400000); // an open cheque counts at once

    t.run([id = chequeId](Connection &c) { PaymentsDao(c).markChequeBounced(id); });
    EXPECT_EQ(balanceOf(t, party), 500000);

    const std::int64_t cashId = t.run([&, invoice = invoiceId](Connection &c) {
        return books::payInvoice(c, books::invoiceById(c, invoice),
                                 {QStringLiteral("in"), 200000, day(2024, 6, 3)});
    });
    EXPECT_EQ(balanceOf(t, party), 300000);
    t.run([cashId](Connection &c) {
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = 1 WHERE id = ?"), {cashId});
    });
    EXPECT_EQ(balanceOf(t, party), 500000);

    // A payment on a deleted invoice goes with the invoice.
    t.run([invoice = invoiceId](Connection &c) {
        // The cash payment is made live again just before its bill is deleted. If it still counted
        // without the bill, the balance would be -200000 instead of 0. The bounced cheque is left
        // as it is, since its method differs.
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = NULL WHERE id > 0 AND "
                                 "method = 'cash'"));
        c.execute(QStringLiteral("UPDATE invoices SET deleted_at = 2 WHERE id = ?"), {invoice});
    });
    EXPECT_EQ(balanceOf(t, party), 0);
}

TEST(PartyBalances, AnAdvanceCountsOnceWhetherSettledOrNot)
{
    TestDatabase t;
    const auto [party, advance, invoice] = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Customer"));
        const Invoice sale = books::sale(c, id, 300000, day(2024, 6, 1), QStringLiteral("S-1"));
        const Payment paid =
            books::payOnAccount(c, id, {QStringLiteral("in"), 200000, day(2024, 6, 2)});
        return std::tuple{id, paid.id, sale.id};
    });
    EXPECT_EQ(balanceOf(t, party), 100000);
    // 300000 sold less 200000 in advance leaves 100000. Settling ties the advance to the bill and
    // must not lower the balance again; counted twice, it would give -100000.
    await(PaymentRepository(t.db()).settleAdvance(advance, {{invoice, 200000}}));
    EXPECT_EQ(balanceOf(t, party), 100000);
}

// What a credit sale waits for costs that party's rows, however big the shop: every step is a
// search of an index alone, its bills by the party, their payments by the bill and its
// on-account payments by the party.
TEST(PartyBalances, OnePartysLedgerReadsOnlyThatPartysRows)
{
    TestDatabase t;
    const QStringList plan =
        t.run([](Connection &c) { return queryPlan(c, PartyBalancesDao::partyLedgerSql()); });
    EXPECT_EQ(fullScans(plan), QStringList());
    const QStringList searches = plan.filter(QStringLiteral("SEARCH "));
    EXPECT_EQ(searches.size(), 4) << plan.join(u'\n').toStdString();
    for (const QString &step : searches) {
        // This is the wording of SQLite's query plan, where a covering index means that the table
        // itself is not read. The opening bracket is part of the match, so party_id or invoice_id
        // must be the first column searched, whatever follows it.
        EXPECT_TRUE(step.contains(QLatin1StringView(" USING COVERING INDEX ")) &&
                    (step.contains(QLatin1StringView("(party_id=?")) ||
                     step.contains(QLatin1StringView("(invoice_id=?"))))
            << step.toStdString();
    }
    // One search uses both columns, the one for payments on account, which are those with no bill.
    EXPECT_EQ(plan.filter(QStringLiteral("(party_id=? AND invoice_id=?")).size(), 1)
        << plan.join(u'\n').toStdString();
}

// Working the kept sums out afresh looks every payment's invoice up by rowid: read in the
// table's own order they stay close together, read in an index's order they jump all over
// the invoices.
TEST(PartyBalances, TheSumsFromScratchReadThePaymentsInTheTablesOrder)
{
    TestDatabase t;
    const QStringList plan =
        t.run([](Connection &c) { return queryPlan(c, partyBalancesFromScratchSql()); });
    // The list is searched for a whole entry, so this needs a plain scan of the table; a scan
    // through an index would read "SCAN p USING" and is ruled out by the next check. Both depend
    // on the query's alias p.
    EXPECT_TRUE(plan.contains(QStringLiteral("SCAN p"))) << plan.join(u'\n').toStdString();
    EXPECT_EQ(plan.filter(QStringLiteral("SCAN p USING")), QStringList());
}

// The bills of parties are summed per party along the party ledger index, from the index
// alone and in its order: no bill row is read and no bill sorted to group them.
TEST(PartyBalances, TheSumsFromScratchGroupThePartiesBillsAlongTheirIndex)
{
    TestDatabase t;
    const QStringList plan =
        t.run([](Connection &c) { return queryPlan(c, partyBalancesFromScratchSql()); });
    EXPECT_EQ(plan.filter(QStringLiteral("COVERING INDEX perf_invoices_party_ledger")).size(), 1)
        << plan.join(u'\n').toStdString();
    // One temporary sort is accepted, for another part of the query. A second would suggest that
    // the bills no longer come out of their index in party order.
    EXPECT_EQ(plan.filter(QStringLiteral("TEMP B-TREE")).size(), 1)
        << plan.join(u'\n').toStdString();
}

TEST(PartyBalances, TheMapCoversEveryLivePartyAndDeletedOnesStillInUse)
{
    TestDatabase t;
    const auto [quiet, gone, map] = t.run([](Connection &c) {
        const std::int64_t idle = books::addParty(c, QStringLiteral("Idle"));
        // The opening 99999 is there to be noticed: the figure for a deleted party must be the
        // 2500 of its bill alone.
        const std::int64_t deleted = books::addParty(c, QStringLiteral("Deleted"), 99999);
        books::sale(c, deleted, 2500, day(2024, 6, 1), QStringLiteral("S-1"));
        books::sale(c, std::nullopt, 7000, day(2024, 6, 1), QStringLiteral("S-2")); // walk-in
        PartiesDao(c).softDeleteParty(deleted);
        books::addParty(c, QStringLiteral("Deleted, unused"));
        // The last inserted row is the party just added, so no other insert may come between.
        // Deleted and without entries, it must be absent from the map, which leaves two parties;
        // the walk-in sale belongs to none.
        PartiesDao(c).softDeleteParty(c.lastInsertRowId());
        return std::tuple{idle, deleted, PartyBalancesDao(c).partyOutstanding()};
    });
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(quiet, -1), 0);
    EXPECT_EQ(map.value(gone, -1), 2500); // its entries without the opening balance
    // The two readings part ways for a deleted party: the map still shows its entries, while the
    // single balance is 0. That is why balanceOf is for live parties.
    EXPECT_EQ(await(PartyRepository(t.db()).partyOutstandingPaise(gone)), 0);
}

TEST(PartyBalances, TheLiveMapFollowsPaymentWrites)
{
    TestDatabase t;
    const std::int64_t party = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Customer"));
        books::sale(c, id, 1000, day(2024, 6, 1), QStringLiteral("S-1"));
        return id;
    });
    PartyRepository repository(t.db());
    std::unique_ptr<LiveQuery<PartyOutstandingMap>> live(repository.watchPartyOutstanding());
    // Watching starts before the payment is written, so the later change to 600 must come from the
    // live query noticing the write. The first value may arrive after the call, and the next line
    // reads it unchecked, hence an ASSERT, which ends the test on failure.
    ASSERT_TRUE(spinUntil([&] { return live->value().has_value(); }));
    EXPECT_EQ(live->value()->value(party), 1000);

    PaymentInput in;
    in.amountPaise = 400;
    in.paymentDate = day(2024, 6, 2);
    await(PaymentRepository(t.db()).recordOnAccountPayment(party, in));
    ASSERT_TRUE(spinUntil([&] { return live->value()->value(party) == 600; }));
}

TEST(PartyBalances, OldestUnpaidDateLooksAtOpenSalesOnly)
{
    TestDatabase t;
    const std::int64_t party = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Customer"));
        // Its bill date of 20 May is the earliest among the open sales, but its due date of 20
        // June is what counts. S-2 has no due date and stands by its bill date, 25 May, which
        // makes that the answer.
        books::addInvoice(c, id, QStringLiteral("sales"), 100, day(2024, 5, 20),
                          QStringLiteral("S-1"), day(2024, 6, 20));
        books::sale(c, id, 100, day(2024, 5, 25), QStringLiteral("S-2")); // no due date
        // From here on each bill is older than the answer and must be passed over for its own
        // reason: paid in full, a return, deleted. Counting one of them would pull the date back.
        const Invoice paid = books::sale(c, id, 100, day(2024, 1, 1), QStringLiteral("S-3"));
        books::payInvoice(c, paid, {QStringLiteral("in"), 100, day(2024, 1, 2)});
        books::addInvoice(c, id, QStringLiteral("sales_return"), -100, day(2023, 1, 1),
                          QStringLiteral("CN-1"));
        const Invoice deleted = books::sale(c, id, 100, day(2022, 1, 1), QStringLiteral("S-4"));
        c.execute(QStringLiteral("UPDATE invoices SET deleted_at = 1 WHERE id = ?"), {deleted.id});
        return id;
    });
    PartyRepository repository(t.db());
    EXPECT_EQ(await(repository.oldestUnpaidDate(party)), day(2024, 5, 25));
    const std::int64_t none =
        t.run([](Connection &c) { return books::addParty(c, QStringLiteral("New")); });
    EXPECT_EQ(await(repository.oldestUnpaidDate(none)), std::nullopt);
}

// The ledger page reads its period narrow and the references of its rows a window at a time; it
// must give what folding the whole ledger gives, with rows before, in and after the period, a
// day of many rows cut by the windows, and every kind of row (a bounced cheque and a deleted
// bill counting nowhere). The narrow read comes from the ledger's covering indexes alone.
TEST(PartyBalances, ALedgerReadNarrowAndInWindowsEqualsTheWholeLedgersFold)
{
    TestDatabase t;
    const auto [id, plans] = t.run([](Connection &c) {
        const std::int64_t party =
            books::addParty(c, QStringLiteral("Asha"), 25000, QStringLiteral("payable"));
        int number = 0;
        // The dates are the last day before the year under test, a day inside it and the day it
        // ends on. Each adds eight counting rows plus a payment dated a day later, netting 1350 in
        // all.
        for (const std::int64_t date : {day(2025, 3, 31), day(2025, 6, 1), day(2026, 4, 1)}) {
            const auto ref = [&] { return QStringLiteral("B-%1").arg(++number); };
            const Invoice sale = books::sale(c, party, 10000, date, ref());
            books::addInvoice(c, party, QStringLiteral("sales_return"), -1000, date, ref());
            const Invoice bill =
                books::addInvoice(c, party, QStringLiteral("purchase"), 7000, date, ref());
            books::addInvoice(c, party, QStringLiteral("purchase_return"), -700, date, ref());
            books::payInvoice(c, sale, {QStringLiteral("in"), 4000, date});
            books::payInvoice(c, bill, {QStringLiteral("out"), 3000, date});
            books::payOnAccount(c, party, {QStringLiteral("in"), 500, date});
            books::payOnAccount(c, party, {QStringLiteral("out"), 200, date});
            // Paid in the period for a bill of before it, and the other way round.
            books::payInvoice(c, sale, {QStringLiteral("in"), 50, date + 86'400'000});
            // This cheque and the 88888 bill below carry amounts used nowhere else in the test, so
            // either would show in the totals if it were counted.
            const std::int64_t bounced = books::payInvoice(
                c, sale, {QStringLiteral("in"), 999, date, QStringLiteral("cheque")});
            PaymentsDao(c).markChequeBounced(bounced);
            const Invoice gone = books::sale(c, party, 88888, date, ref());
            c.execute(QStringLiteral("UPDATE invoices SET deleted_at = 1 WHERE id = ?"), {gone.id});
        }
        // A bill of another party on a day inside the period, which must not turn up in this
        // ledger.
        books::sale(c, books::addParty(c, QStringLiteral("Other")), 123, day(2025, 6, 1),
                    QStringLiteral("O-1"));
        QStringList narrow;
        for (const PartyBalancesDao::LinesPart &part : PartyBalancesDao::partyLinesSql())
            narrow += queryPlan(c, part.sql);
        return std::pair{party, narrow};
    });
    EXPECT_EQ(fullScans(plans), QStringList());
    for (const QString &step : plans.filter(QStringLiteral("SEARCH ")))
        EXPECT_TRUE(step.contains(QLatin1StringView(" USING COVERING INDEX ")))
            << step.toStdString();

    PartyRepository repository(t.db());
    // The source holds the whole ledger and is folded again for each period. It is dereferenced
    // unchecked because the party was made just above.
    const PartyLedgerSource source = *await(repository.getPartyLedgerSource(id));
    // The last period has no rows, which checks that the opening balance is carried through to the
    // closing one without any lines or references to read.
    struct Period
    {
        const char *what;
        std::int64_t from, to;
    } periods[] = {{"the year", day(2025, 4, 1), day(2026, 4, 1)},
                   {"a day of many rows", day(2025, 6, 1), day(2025, 6, 2)},
                   {"the whole book", 0, day(2030, 1, 1)},
                   {"after every row", day(2027, 1, 1), day(2027, 2, 1)}};
    for (const Period &period : periods) {
        SCOPED_TRACE(period.what);
        const PartyStatementData whole =
            partyStatementData(source, {QStringLiteral("Custom"), period.from, period.to});
        const auto view = await(repository.getPartyLedgerView(id, period.from, period.to, 3));
        const std::vector<PartyStatementLine> &lines = view->statement->lines;
        std::vector<QString> refs = view->leading;
        ASSERT_EQ(refs.size(), std::min<std::size_t>(3, lines.size()));
        // The page brought up to 3 references with it; the rest come 4 at a time. Eight lines
        // would be read as 3, 4 and 1, so the seams fall inside one day's rows. With 3 lines or
        // fewer the loop does not run.
        for (std::size_t at = refs.size(); at < lines.size(); at += 4) {
            const auto window = await(repository.partyLineRefs(
                {lines.begin() + std::ptrdiff_t(at),
                 lines.begin() + std::ptrdiff_t(std::min(at + 4, lines.size()))}));
            refs.insert(refs.end(), window.begin(), window.end());
        }
        std::vector<PartyStatementRow> windowed;
        // Lines and references are paired by position alone, so the windows must give one
        // reference per line, in the order asked; a missing one would make this read past the end
        // of refs.
        for (std::size_t i = 0; i < lines.size(); ++i)
            windowed.push_back(partyStatementRow(lines[i], refs[i]));
        EXPECT_EQ(view->statement->opening, whole.statement.opening);
        EXPECT_EQ(windowed, whole.statement.rows);
        EXPECT_EQ(view->statement->totalDebit, whole.statement.totalDebit);
        EXPECT_EQ(view->statement->totalCredit, whole.statement.totalCredit);
        EXPECT_EQ(view->statement->closing, whole.statement.closing);
        // Over all its rows the party stands at -25000 + 3 x 1350 = -20950, the payable opening
        // counting as negative.
        EXPECT_EQ(view->outstandingPaise, whole.outstandingPaise);
    }
}
