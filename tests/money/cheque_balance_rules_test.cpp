/*
 * Tests how the state of a cheque decides where its money counts, reading a test database through
 * the DAOs and repositories. An uncleared cheque already pays the invoice and lowers what the
 * party owes, but reaches an account's balance only once it is cleared; a bounced one counts in
 * neither. The ChequeBalanceRules fixture builds the same books under a pinned clock before each
 * of its tests, which then read balances, ledger and register or move the cheques on. The
 * ChequeRegister tests fill databases of their own and also hold the register to its index and
 * order through query plans.
 */
#include "money/cheque_register_view.h"
#include "money/money_accounts_dao.h"
#include "money/payment_repository.h"
#include "parties/party_balances_dao.h"
#include "parties/party_repository.h"
#include "shared/clock.h"
#include "shared/qt_printers.h"
#include "support/query_plan.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include "books_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// One sale paid with cash and with cheques in every state, each recorded or deposited on
// its own account, so that each of the three balance rules shows in one number.
struct ChequeBooks
{
    std::int64_t party = 0;
    Invoice sale;
    QString cash;
    // Records the unset and the bounced cheque, and receives the cleared one, which was recorded
    // on cash.
    QString bankB;
    // Holds just the cheque that cleared and then bounced, so a balance of 0 here shows that
    // bouncing undoes a clearing.
    QString bankC;
    std::int64_t open = 0;
    // Its status is NULL in the database, which must read as open.
    std::int64_t unset = 0;
    std::int64_t cleared = 0;
    std::int64_t bounced = 0;
    std::int64_t bouncedAfterClearing = 0;
    std::int64_t clearedAt = 0;
};

// Each test gets a new database with these books in it. The payment amounts double from 500 up to
// 16000, so a sum tells exactly which payments are in it: 7500 can only be 500 + 1000 + 2000 +
// 4000. Keep that property when adding a payment, or a wrong rule could give a right total.
class ChequeBalanceRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing falls on 10 August while every payment is dated 2 August, so a ledger that used
        // the payment date would be caught.
        clearedAt = day(2024, 8, 10) + 3600000;
        // The lambda reads the member when it is called, not now, so it is enough that clock is
        // set before the first write below.
        setClockOverride([this] { return clock; });
        clock = clearedAt;
        b = t.run([](Connection &c) {
            ChequeBooks books_;
            books_.party = books::addParty(c, QStringLiteral("Asha"));
            books_.sale =
                books::sale(c, books_.party, 10000, day(2024, 8, 1), QStringLiteral("S-1"));
            books_.cash = books::cashUuid(c);
            books_.bankB = books::addBank(c, QStringLiteral("Bank B"));
            books_.bankC = books::addBank(c, QStringLiteral("Bank C"));
            // Every payment goes to the same sale on the same day; only amount, method and
            // recording account differ.
            const auto pay = [&](std::int64_t amount, const char *method, const QString &account) {
                return books::payInvoice(c, books_.sale,
                                         {QStringLiteral("in"), amount, day(2024, 8, 2),
                                          QString::fromUtf8(method), account});
            };
            PaymentsDao dao(c);
            pay(500, "cash", books_.cash);
            books_.open = pay(1000, "cheque", books_.cash);
            books_.unset = pay(2000, "cheque", books_.bankB);
            // The status is blanked with plain SQL after the payment is made, so the row has a
            // cheque's method but no state.
            c.execute(QStringLiteral("UPDATE payments SET cheque_status = NULL WHERE id = ?"),
                      {books_.unset});
            // Recorded on cash but deposited in Bank B: the 4000 must show up in the account given
            // at clearing, not in the one given at payment.
            books_.cleared = pay(4000, "cheque", books_.cash);
            dao.markChequeCleared(books_.cleared, books_.bankB);
            books_.bounced = pay(8000, "cheque", books_.bankB);
            dao.markChequeBounced(books_.bounced);
            // The order matters: a cheque has to be cleared before it is bounced here, because a
            // bounced cheque can no longer be cleared.
            books_.bouncedAfterClearing = pay(16000, "cheque", books_.bankC);
            dao.markChequeCleared(books_.bouncedAfterClearing, books_.bankC);
            dao.markChequeBounced(books_.bouncedAfterClearing);
            return books_;
        });
    }
    // The override holds a pointer to this fixture, so it has to go before the fixture is
    // destroyed; otherwise later clock reads would follow a dangling pointer.
    void TearDown() override { setClockOverride({}); }

    TestDatabase t;
    ChequeBooks b;
    std::int64_t clock = 0;
    std::int64_t clearedAt = 0;
};

} // namespace

// Reads the same books by three rules. With 10000 sold and 7500 counted as paid, the party owes
// 2500, and both the single-party query and the one for all parties must say so.
TEST_F(ChequeBalanceRules, EachBalanceFollowsItsOwnChequeRule)
{
    // Paid amount and party balance: open, unset and cleared cheques count, bounced ones not.
    const Invoice sale = t.run([&](Connection &c) { return books::invoiceById(c, b.sale.id); });
    EXPECT_EQ(sale.paidPaise, 500 + 1000 + 2000 + 4000);
    EXPECT_EQ(sale.status, QStringLiteral("partial"));
    EXPECT_EQ(await(PartyRepository(t.db()).partyOutstandingPaise(b.party)), 10000 - 7500);
    EXPECT_EQ(
        t.run([&](Connection &c) { return PartyBalancesDao(c).partyOutstanding(); }).value(b.party),
        2500);

    // Account balances: only the cleared cheque, on its deposit account.
    const auto [cash, bankB, bankC, totals] = t.run([&](Connection &c) {
        MoneyAccountsDao dao(c);
        return std::tuple{dao.accountCurrentBalance(b.cash), dao.accountCurrentBalance(b.bankB),
                          dao.accountCurrentBalance(b.bankC), dao.cashBankTotals()};
    });
    // The open 1000 and the cleared 4000 were recorded on cash too, yet only the 500 in notes is
    // in its balance.
    EXPECT_EQ(cash, 500);
    // The unset 2000 and the bounced 8000 were recorded here and are left out; the 4000 came in by
    // clearing.
    EXPECT_EQ(bankB, 4000);
    EXPECT_EQ(bankC, 0);
    EXPECT_EQ(totals, (CashBankTotals{500, 4000}));
}

// Holds the ledger and the balance to one rule: Bank B has a single entry of 4000, dated by the
// clearing and not by the payment of 2 August.
TEST_F(ChequeBalanceRules, TheLedgerHoldsWhatTheBalanceAddsUpDatedByClearing)
{
    const auto [entries, before, after] = t.run([&](Connection &c) {
        MoneyAccountsDao dao(c);
        // The upper bound of accountBalanceBefore is exclusive. At clearedAt itself the deposit is
        // not yet in, giving 0; one unit later it is, giving 4000.
        return std::tuple{dao.getAccountLedgerEntries(b.bankB),
                          dao.accountBalanceBefore(b.bankB, clearedAt),
                          dao.accountBalanceBefore(b.bankB, clearedAt + 1)};
    });
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0],
              (AccountLedgerEntry{QStringLiteral("payment_in"), clearedAt, QString(), 4000}));
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 4000);
}

// Expects five entries from six payments, since the cash payment is no cheque. Bounced cheques
// stay listed although they count in no balance.
TEST_F(ChequeBalanceRules, TheRegisterListsEveryChequeWithItsState)
{
    const auto entries = t.run([](Connection &c) { return PaymentsDao(c).getChequeRegister(); });
    ASSERT_EQ(entries.size(), 5u);
    // Entries are looked up by payment id so that the state checks do not depend on the register's
    // order, which is checked on its own at the end.
    std::map<std::int64_t, ChequeRegisterEntry> byId;
    for (const auto &entry : entries)
        byId[entry.paymentId] = entry;
    EXPECT_EQ(byId[b.open].status, QStringLiteral("open"));
    EXPECT_EQ(byId[b.unset].status, QStringLiteral("open"));
    EXPECT_EQ(byId[b.cleared].status, QStringLiteral("cleared"));
    // The register names the account of the deposit, Bank B, and not cash, where the cheque was
    // recorded.
    EXPECT_EQ(byId[b.cleared].depositAccountUuid, b.bankB);
    EXPECT_EQ(byId[b.bounced].status, QStringLiteral("bounced"));
    EXPECT_EQ(byId[b.bouncedAfterClearing].status, QStringLiteral("bounced"));
    EXPECT_EQ(byId[b.open].partyName, QStringLiteral("Asha"));
    EXPECT_EQ(byId[b.open].invoiceNumber, QStringLiteral("S-1"));
    EXPECT_EQ(byId[b.open].chequeDate, day(2024, 8, 2)); // the payment date stands in
    // Same cheque date: the higher payment id first.
    EXPECT_EQ(entries.front().paymentId, b.bouncedAfterClearing);
}

// The register reads the live cheques alone, from their own index, in its order: the cheque
// date (the payment date when there is none), newest first, then the higher payment id first.
TEST(ChequeRegister, ReadsTheLiveChequesAloneInItsOrder)
{
    TestDatabase t;
    const auto [listed, expected, plan] = t.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        const Invoice sale = books::sale(c, party, 100000, day(2024, 8, 1), QStringLiteral("S-1"));
        // Makes a cheque of 100 and then overwrites its cheque date, so that the two dates can
        // differ; nullopt stores NULL and leaves the payment date to sort by.
        const auto cheque = [&](std::int64_t paidOn, std::optional<std::int64_t> chequeDate) {
            const std::int64_t id = books::payInvoice(
                c, sale, {QStringLiteral("in"), 100, paidOn, QStringLiteral("cheque")});
            c.execute(QStringLiteral("UPDATE payments SET cheque_date = ? WHERE id = ?"),
                      {chequeDate, id});
            return id;
        };
        // The dates are crossed on purpose. By cheque date the order is tieHigh, tieLow, undated,
        // early; by payment date (1, 2, 5 and 9 August) it would be exactly the reverse, so
        // sorting on the wrong date cannot pass.
        const std::int64_t early = cheque(day(2024, 8, 9), day(2024, 8, 3));
        const std::int64_t undated = cheque(day(2024, 8, 5), std::nullopt);
        const std::int64_t tieLow = cheque(day(2024, 8, 2), day(2024, 8, 7));
        const std::int64_t tieHigh = cheque(day(2024, 8, 1), day(2024, 8, 7));
        // Dated 8 August, this one would head the list if deleted rows were not left out.
        const std::int64_t gone = cheque(day(2024, 8, 8), day(2024, 8, 8));
        books::payInvoice(c, sale,
                          {QStringLiteral("in"), 100, day(2024, 8, 10), QStringLiteral("upi")});
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = 1 WHERE id = ?"), {gone});
        std::vector<std::int64_t> ids;
        for (const ChequeRegisterEntry &entry : PaymentsDao(c).getChequeRegister())
            ids.push_back(entry.paymentId);
        return std::tuple{ids, std::vector<std::int64_t>{tieHigh, tieLow, undated, early},
                          queryPlan(c, PaymentsDao::chequeRegisterSql())};
    });
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(fullScans(plan), QStringList());
    // A covering index answers the query without touching the table's rows. A column added to the
    // register's query but not to the index would break this, and the same holds for the invoice
    // number below.
    EXPECT_EQ(plan.filter(QStringLiteral("USING COVERING INDEX perf_payments_cheques")).size(), 1)
        << plan.join(u'\n').toStdString();
    EXPECT_EQ(plan.filter(QStringLiteral("TEMP B-TREE")), QStringList()); // read in its order
    EXPECT_EQ(plan.filter(QStringLiteral("USING COVERING INDEX perf_invoices_id_number")).size(), 1)
        << plan.join(u'\n').toStdString();
}

// The head that the register's screen shows before the whole register: its first rows in
// the screen's order (open cheques first, each side newest first), however many are open,
// each side read through the cheques' index with nothing sorted.
TEST(ChequeRegister, ItsHeadIsTheFirstRowsOfTheWholeRegister)
{
    TestDatabase t;
    const auto [whole, firstRows, planSteps] = t.run([](Connection &c) {
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        const Invoice sale = books::sale(c, party, 100000, day(2024, 8, 1), QStringLiteral("S-1"));
        PaymentsDao dao(c);
        // k % 4 gives the states in turn, so 0, 3, 4, 7 and 8 read as open and 1, 2, 5 and 6 are
        // closed. The dates rise with k, which makes the screen's order 8, 7, 4, 3, 0 and then 6,
        // 5, 2, 1.
        for (int k = 0; k < 9; ++k) {
            const std::int64_t id = books::payInvoice(
                c, sale,
                {QStringLiteral("in"), 100, day(2024, 8, 2 + k), QStringLiteral("cheque")});
            // Open, cleared, bounced, and an empty status, which reads as open.
            if (k % 4 == 1)
                c.execute(
                    QStringLiteral("UPDATE payments SET cheque_status = 'cleared' WHERE id = ?"),
                    {id});
            if (k % 4 == 2)
                c.execute(
                    QStringLiteral("UPDATE payments SET cheque_status = 'bounced' WHERE id = ?"),
                    {id});
            if (k % 4 == 3)
                c.execute(QStringLiteral("UPDATE payments SET cheque_status = ' ' WHERE id = ?"),
                          {id});
        }
        const auto ids = [](const std::vector<ChequeRegisterEntry> &entries) {
            std::vector<std::int64_t> out;
            for (const ChequeRegisterEntry &entry : entries)
                out.push_back(entry.paymentId);
            return out;
        };
        // The whole register, reordered in memory by openFirst, is the yardstick for the heads
        // that the database returns already cut.
        auto all = dao.getChequeRegister();
        chequeRegisterView::openFirst(all);
        std::vector<std::vector<std::int64_t>> heads;
        // With five open cheques of nine, these counts stop inside the open side, at its end,
        // inside the closed side, at the end of the register and beyond it.
        for (const int count : {1, 5, 7, 9, 20})
            heads.push_back(ids(dao.getChequeRegisterHead(count)));
        QStringList plans;
        // Rebuilds the register's query once for each side to look at its plan. The condition
        // turns NULL, empty and blank statuses into 'open'. It begins with AND and goes in before
        // the ordering, so the published SQL must already carry a condition and contain " ORDER BY
        // ".
        for (const char *condition : {"= 'open'", "<> 'open'"}) {
            QString sql = PaymentsDao::chequeRegisterSql();
            sql.insert(sql.indexOf(QStringLiteral(" ORDER BY ")),
                       QStringLiteral(" AND COALESCE(NULLIF(TRIM(p.cheque_status), ''), 'open') ") +
                           QLatin1StringView(condition));
            plans << queryPlan(c, sql + QStringLiteral(" LIMIT ?"));
        }
        return std::tuple{ids(all), heads, plans};
    });
    ASSERT_EQ(whole.size(), 9u);
    // Walks the heads in step with the counts, so this list of counts must match the one used
    // above.
    std::size_t k = 0;
    for (const int count : {1, 5, 7, 9, 20}) {
        SCOPED_TRACE(count);
        // The count is capped at the register's size: 20 becomes 9, as an iterator past the end
        // would be undefined behaviour.
        const auto expected = std::vector<std::int64_t>(
            whole.begin(), whole.begin() + std::min<std::ptrdiff_t>(count, std::ssize(whole)));
        EXPECT_EQ(firstRows[k++], expected);
    }
    EXPECT_EQ(planSteps.filter(QStringLiteral("TEMP B-TREE")), QStringList());
    EXPECT_EQ(planSteps.filter(QStringLiteral("perf_payments_cheques")).size(), 2)
        << planSteps.join(u'\n').toStdString();
}

// A refused transition answers nullopt instead of throwing, whether the cheque is in the wrong
// state, the payment is no cheque or there is no such payment.
TEST_F(ChequeBalanceRules, TransitionsThatDoNotFitTheStateChangeNothing)
{
    PaymentRepository repository(t.db());
    struct Case
    {
        const char *what;
        // The call is wrapped so that each transition starts only when its case is reached, under
        // its own trace.
        std::function<QFuture<std::optional<Payment>>()> transition;
    } cases[] = {
        {"clear a cleared cheque",
         [&] { return repository.markChequeCleared(b.cleared, b.bankC); }},
        {"clear a bounced cheque",
         [&] { return repository.markChequeCleared(b.bounced, b.bankC); }},
        {"bounce a bounced cheque", [&] { return repository.markChequeBounced(b.bounced); }},
        {"clear a payment that is no cheque",
         [&] { return repository.markChequeCleared(1, b.bankC); }},
        {"bounce a missing payment", [&] { return repository.markChequeBounced(4242); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(await(c.transition()), std::nullopt);
    }
    // The invoice still counts the same four payments. Had a bounced cheque come back, the amount
    // would be 15500.
    EXPECT_EQ(t.run([&](Connection &c) { return books::invoiceById(c, b.sale.id); }).paidPaise,
              7500);
}

// Takes the NULL status through both transitions. The cheque was recorded on Bank B but is cleared
// into Bank C, so the 2000 must appear there.
TEST_F(ChequeBalanceRules, AnUnsetStatusClearsAndBouncesLikeAnOpenCheque)
{
    PaymentRepository repository(t.db());
    const auto cleared = await(repository.markChequeCleared(b.unset, b.bankC));
    ASSERT_TRUE(cleared.has_value());
    EXPECT_EQ(cleared->chequeStatus, QStringLiteral("cleared"));
    EXPECT_EQ(cleared->clearedAt, clock);
    const auto [bankC, paid] = t.run([&](Connection &c) {
        return std::pair{MoneyAccountsDao(c).accountCurrentBalance(b.bankC),
                         books::invoiceById(c, b.sale.id).paidPaise};
    });
    EXPECT_EQ(bankC, 2000);
    EXPECT_EQ(paid, 7500); // clearing changes nothing that was paid

    // Bouncing the cleared cheque takes it out of its account and out of the invoice.
    ASSERT_TRUE(await(repository.markChequeBounced(b.unset)).has_value());
    const auto [bankAfter, invoice] = t.run([&](Connection &c) {
        return std::pair{MoneyAccountsDao(c).accountCurrentBalance(b.bankC),
                         books::invoiceById(c, b.sale.id)};
    });
    EXPECT_EQ(bankAfter, 0);
    // 7500 less the 2000 that bounced.
    EXPECT_EQ(invoice.paidPaise, 5500);
}

// An empty status, as another writer may leave it, is an open cheque everywhere: listed as
// open, and it can be cleared and bounced.
TEST_F(ChequeBalanceRules, AnEmptyStatusIsAnOpenChequeEverywhere)
{
    // Each round makes a cheque of its own, so the second does not inherit the state the first one
    // ended in.
    for (const char *empty : {"", "  "}) {
        SCOPED_TRACE(std::string("status '") + empty + "'");
        const std::int64_t id = t.run([&](Connection &c) {
            const std::int64_t made = books::payInvoice(
                c, b.sale,
                {QStringLiteral("in"), 300, day(2024, 8, 3), QStringLiteral("cheque"), b.bankB});
            c.execute(QStringLiteral("UPDATE payments SET cheque_status = ? WHERE id = ?"),
                      {QString::fromUtf8(empty), made});
            return made;
        });
        const auto entries =
            t.run([](Connection &c) { return PaymentsDao(c).getChequeRegister(); });
        // The entry must be found before it is read; ASSERT_NE ends the test here rather than
        // dereference the end iterator.
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto &e) { return e.paymentId == id; });
        ASSERT_NE(entry, entries.end());
        EXPECT_TRUE(chequeRegisterView::isOpen(*entry));
        PaymentRepository repository(t.db());
        const auto cleared = await(repository.markChequeCleared(id, b.bankC));
        ASSERT_TRUE(cleared.has_value());
        EXPECT_EQ(cleared->chequeStatus, QStringLiteral("cleared"));
        ASSERT_TRUE(await(repository.markChequeBounced(id)).has_value());
    }
}

// An advance of 6000 is spread over two sales of 3000: S-2 gets 3000 and is paid, S-3 gets 2000.
// One bounce must bring both back to unpaid, not only the first.
TEST_F(ChequeBalanceRules, BouncingAnAdvanceChequeRefreshesEveryInvoiceItSettled)
{
    const auto [first, second] = t.run([&](Connection &c) {
        const Invoice s2 = books::sale(c, b.party, 3000, day(2024, 8, 3), QStringLiteral("S-2"));
        const Invoice s3 = books::sale(c, b.party, 3000, day(2024, 8, 4), QStringLiteral("S-3"));
        const Payment advance = books::payOnAccount(
            c, b.party, {QStringLiteral("in"), 6000, day(2024, 8, 3), QStringLiteral("cheque")});
        PaymentsDao dao(c);
        dao.settleOnAccountPayment(advance.id, {{s2.id, 3000}, {s3.id, 2000}});
        // Checked before the bounce, as "unpaid" afterwards would prove nothing if the settlement
        // had never taken hold.
        EXPECT_EQ(books::invoiceById(c, s2.id).status, QStringLiteral("paid"));
        dao.markChequeBounced(advance.id);
        // Both allocation rows stay live after the bounce. The invoices therefore become unpaid
        // because the cheque behind the allocations bounced, not because the allocations were
        // removed.
        EXPECT_EQ(books::count(c, QStringLiteral("SELECT COUNT(*) FROM payment_allocations "
                                                 "WHERE deleted_at IS NULL")),
                  2);
        return std::pair{books::invoiceById(c, s2.id), books::invoiceById(c, s3.id)};
    });
    EXPECT_EQ(first.status, QStringLiteral("unpaid"));
    EXPECT_EQ(first.paidPaise, 0);
    EXPECT_EQ(second.status, QStringLiteral("unpaid"));
}

// Writes made after the query was opened must reach it by themselves. Results arrive some time
// after the write, so each step waits on a condition instead of reading at once.
TEST_F(ChequeBalanceRules, TheRegisterFollowsWritesLive)
{
    PaymentRepository repository(t.db());
    std::unique_ptr<LiveQuery<std::vector<ChequeRegisterEntry>>> live(
        repository.watchChequeRegister());
    ASSERT_TRUE(spinUntil([&] { return live->value().has_value(); }));
    await(repository.markChequeBounced(b.open));
    ASSERT_TRUE(spinUntil([&] {
        for (const auto &entry : *live->value()) {
            if (entry.paymentId == b.open)
                return entry.status == QLatin1StringView("bounced");
        }
        // An entry that is missing keeps the wait going, so the cheque must still be listed and
        // show as bounced.
        return false;
    }));
    // This write touches parties and no payment, so the register has to follow that table as well
    // for the name it shows. All its cheques belong to this party, so the front entry is enough to
    // look at.
    t.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE parties SET name = 'Asha Stores' WHERE id = ?"),
                  {b.party});
    });
    ASSERT_TRUE(spinUntil(
        [&] { return live->value()->front().partyName == QStringLiteral("Asha Stores"); }));
}
