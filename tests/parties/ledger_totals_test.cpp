/*
 * Checks that two stored sets of sums, one per party and one per money account, match a full
 * recount after each write to bills and payments. The first test runs a list of steps in order on
 * one database: the opening step fills a shared record of ids and later steps change those same
 * rows, so a step cannot be moved or dropped alone. The second test drops a trigger, writes past
 * it and shows that reopening the database brings the sums up to date.
 */
#include "database/migrations/ledger_totals.h"
#include "money/books_fixture.h"
#include "money/payments_dao.h"
#include "parties/party_balances_dao.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

using Sums = std::map<std::int64_t, std::int64_t>;

// Leaves out zero rows: a party whose bills and payments cancel may still have a row here, and
// that must not count as a difference from the recount.
Sums kept(Connection &c)
{
    Sums sums;
    for (const SqlRow &row : c.query(QStringLiteral(
             "SELECT party_id, amount_paise FROM party_ledger_totals WHERE amount_paise <> 0")))
        sums[row.intValue(u"party_id")] = row.intValue(u"amount_paise");
    return sums;
}

Sums fromScratch(Connection &c)
{
    Sums sums;
    for (const SqlRow &row : c.query(ledgerTotalsFromScratchSql()))
        sums[row.intValue(u"party_id")] = row.intValue(u"amount_paise");
    return sums;
}

using AccountSums = std::map<QString, std::int64_t>;

AccountSums keptOnAccounts(Connection &c)
{
    AccountSums sums;
    for (const SqlRow &row : c.query(QStringLiteral("SELECT account_uuid, amount_paise FROM "
                                                    "account_payment_totals WHERE amount_paise "
                                                    "<> 0")))
        sums[row.text(u"account_uuid")] = row.intValue(u"amount_paise");
    return sums;
}

AccountSums accountsFromScratch(Connection &c)
{
    AccountSums sums;
    for (const SqlRow &row : c.query(accountTotalsFromScratchSql()))
        sums[row.text(u"account_uuid")] = row.intValue(u"amount_paise");
    return sums;
}

// Rows made by the first step. The step lambdas capture this record by reference, so later ones
// read the ids stored here.
struct Shop
{
    std::int64_t asha = 0;
    std::int64_t bala = 0;
    std::int64_t chitra = 0;
    Invoice sale;
    Invoice purchase;
    Invoice walkIn;
    std::int64_t salePayment = 0;
    std::int64_t cheque = 0;
    std::int64_t advance = 0;
    QString bank;
};

} // namespace

// Every kind of write to bills and payments, each followed by the kept sums beside the sums
// worked out from every row.
TEST(LedgerTotals, KeptInStepWithEveryWriteToBillsAndPayments)
{
    TestDatabase t;
    Shop s;
    const auto exec = [](Connection &c, const char *sql, const SqlArgs &args = {}) {
        c.execute(QString::fromUtf8(sql), args);
    };
    const std::vector<std::pair<const char *, std::function<void(Connection &)>>> steps = {
        {"bills of three kinds, a walk-in sale and payments in every form",
         [&](Connection &c) {
             s.asha = books::addParty(c, QStringLiteral("Asha"), 5000);
             s.bala = books::addParty(c, QStringLiteral("Bala"));
             s.chitra = books::addParty(c, QStringLiteral("Chitra"));
             s.bank = books::addBank(c, QStringLiteral("Bank"));
             s.sale = books::sale(c, s.asha, 118000, day(2024, 5, 1), QStringLiteral("S-1"));
             s.purchase = books::addInvoice(c, s.bala, QStringLiteral("purchase"), 50000,
                                            day(2024, 5, 2), QStringLiteral("P-1"));
             books::addInvoice(c, s.asha, QStringLiteral("sales_return"), -8000, day(2024, 5, 3),
                               QStringLiteral("CN-1"));
             s.walkIn = books::sale(c, std::nullopt, 700, day(2024, 5, 3), QStringLiteral("S-2"));
             books::payInvoice(c, s.walkIn, {QStringLiteral("in"), 700, day(2024, 5, 3)});
             s.salePayment = books::payInvoice(c, s.sale,
                                               {QStringLiteral("in"), 18000, day(2024, 5, 4),
                                                QStringLiteral("upi"), books::cashUuid(c)});
             s.cheque = books::payInvoice(
                 c, s.purchase,
                 {QStringLiteral("out"), 20000, day(2024, 5, 5), QStringLiteral("cheque"), s.bank});
             s.advance =
                 books::payOnAccount(c, s.chitra, {QStringLiteral("in"), 3000, day(2024, 5, 6)}).id;
         }},
        {"a cheque cleared into the bank",
         [&](Connection &c) { PaymentsDao(c).markChequeCleared(s.cheque, s.bank); }},
        {"the cheque bounced after all",
         [&](Connection &c) { PaymentsDao(c).markChequeBounced(s.cheque); }},
        {"the bounced cheque cleared into the account it was written on",
         [&](Connection &c) {
             // Raw SQL sets a cleared status with no deposit account, so only the account the
             // cheque was recorded with is left to take the amount.
             exec(c,
                  "UPDATE payments SET cheque_status = 'cleared', "
                  "cheque_deposit_account_uuid = NULL WHERE id = ?",
                  {s.cheque});
         }},
        {"a payment moved to another account",
         [&](Connection &c) {
             exec(c, "UPDATE payments SET account_uuid = ? WHERE id = ?", {s.bank, s.salePayment});
         }},
        {"a sale moved to another party",
         [&](Connection &c) {
             // The 18000 payment names the sale and has to follow it: Asha loses both the bill and
             // the payment, and Bala gains both.
             exec(c, "UPDATE invoices SET party_id = ? WHERE id = ?", {s.bala, s.sale.id});
         }},
        {"a walk-in sale given a party",
         [&](Connection &c) {
             exec(c, "UPDATE invoices SET party_id = ? WHERE id = ?", {s.chitra, s.walkIn.id});
         }},
        {"a bill's total changed",
         [&](Connection &c) {
             exec(c, "UPDATE invoices SET total_paise = 120000 WHERE id = ?", {s.sale.id});
         }},
        {"a sale deleted with its payments still on it",
         [&](Connection &c) {
             // Only the bill is marked deleted. Its 18000 payment is still live, yet must leave
             // the party's sum with the bill and return when the next step restores it.
             exec(c, "UPDATE invoices SET deleted_at = 1 WHERE id = ?", {s.sale.id});
         }},
        {"the sale restored",
         [&](Connection &c) {
             exec(c, "UPDATE invoices SET deleted_at = NULL WHERE id = ?", {s.sale.id});
         }},
        {"a payment moved to another bill, its amount and direction changed",
         [&](Connection &c) {
             // Both bills belong to Bala by now, so two changes fall on one sum: the 18000
             // received no longer lowers it and the 4000 paid out raises it, a rise of 22000.
             exec(c,
                  "UPDATE payments SET invoice_id = ?, amount_paise = 4000, direction = 'out' "
                  "WHERE id = ?",
                  {s.purchase.id, s.salePayment});
         }},
        {"an advance turned into a payment of a bill",
         [&](Connection &c) {
             // The advance was Chitra's and the sale is now Bala's, so the 3000 has to leave one
             // party's sum and enter the other's. With party_id cleared, the party is found
             // through the bill.
             exec(c, "UPDATE payments SET invoice_id = ?, party_id = NULL WHERE id = ?",
                  {s.sale.id, s.advance});
         }},
        {"a payment deleted",
         [&](Connection &c) {
             exec(c, "UPDATE payments SET deleted_at = 1 WHERE id = ?", {s.salePayment});
         }},
        {"a bill turned into another kind",
         [&](Connection &c) {
             // The total stays at a positive 120000, but a purchase return counts with the
             // opposite sign to a sale, so this bill moves Bala's sum down by 240000.
             exec(c, "UPDATE invoices SET invoice_type = 'purchase_return' WHERE id = ?",
                  {s.sale.id});
         }},
        {"a bill and its payments purged",
         [&](Connection &c) {
             // Two payments sit on this bill: the cheque, which still counts, and the former sale
             // payment, already marked deleted, which must not be taken off again.
             exec(c, "DELETE FROM payments WHERE invoice_id = ?", {s.purchase.id});
             exec(c, "DELETE FROM invoices WHERE id = ?", {s.purchase.id});
         }},
        {"a bill purged before its payment",
         [&](Connection &c) {
             // The former advance still names this sale, so deleting the sale first leaves a
             // payment without its bill. When that payment goes too, its 3000 must not be taken
             // off a second time.
             exec(c, "PRAGMA foreign_keys = OFF");
             exec(c, "DELETE FROM invoices WHERE id = ?", {s.sale.id});
             exec(c, "DELETE FROM payments WHERE id = ?", {s.advance});
             exec(c, "PRAGMA foreign_keys = ON");
         }},
    };
    bool sawAccountSums = false;
    for (const auto &[what, step] : steps) {
        SCOPED_TRACE(what);
        const auto [ours, all] = t.run([&, &step = step](Connection &c) {
            step(c);
            return std::pair{kept(c), fromScratch(c)};
        });
        EXPECT_EQ(ours, all);
        const auto [onAccounts, accountsAll] = t.run([](Connection &c) {
            return std::pair{keptOnAccounts(c), accountsFromScratch(c)};
        });
        EXPECT_EQ(onAccounts, accountsAll);
        // Two empty maps compare equal, so at least one step has to show an account with a sum.
        sawAccountSums = sawAccountSums || !onAccounts.empty();
    }
    // The credit note of -8000 is untouched since the first step, so Asha must still have a sum
    // here; an empty map would make the last comparison meaningless.
    EXPECT_FALSE(t.run([](Connection &c) { return kept(c); }).empty());
    EXPECT_TRUE(sawAccountSums);
}

// A file whose triggers went (an older program's file, a restored one stripped of them) has
// its sums worked out again when it opens, with what was written meanwhile.
TEST(LedgerTotals, WorkedOutAgainWhenTheTriggersAreMissing)
{
    TestDatabase t;
    const std::int64_t party = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Asha"));
        books::sale(c, id, 10000, day(2024, 5, 1), QStringLiteral("S-1"));
        // Without this trigger the next sale is stored but not added, so the kept sum stays at
        // 10000 instead of 12500.
        c.executeScript(QStringLiteral("DROP TRIGGER ledger_totals_bill_insert"));
        books::sale(c, id, 2500, day(2024, 5, 2), QStringLiteral("S-2"));
        return id;
    });
    EXPECT_EQ(t.run([](Connection &c) { return kept(c); }), (Sums{{party, 10000}}));
    t.reopen();
    EXPECT_EQ(t.run([](Connection &c) { return kept(c); }), (Sums{{party, 12500}}));
    EXPECT_EQ(
        t.run([](Connection &c) { return PartyBalancesDao(c).partyOutstanding(); }).value(party),
        12500);
    // Another sale shows that the trigger is back too: a recount alone would leave the sum at
    // 12500 rather than 13000.
    t.run([party](Connection &c) {
        books::sale(c, party, 500, day(2024, 5, 3), QStringLiteral("S-3"));
    });
    EXPECT_EQ(t.run([](Connection &c) { return kept(c); }), (Sums{{party, 13000}}));
}
