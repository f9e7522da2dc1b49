/*
 * Checks that the balances kept by triggers agree with the same balances summed from the rows. The
 * first test runs a chain of writes over one small shop and, after each step, compares what the
 * readers show through kept() with fromRows(), and the two kept tables with the from-scratch
 * statements. The other two tests damage a database or give it earlier tables, then reopen it to
 * see the sums rebuilt. Amounts are in paise.
 */
#include "app/dashboard_summary.h"
#include "database/migrations/kept_balances.h"
#include "money/books_fixture.h"
#include "money/money_accounts_dao.h"
#include "money/payments_dao.h"
#include "parties/party_balances_dao.h"
#include "support/test_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <type_traits>

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// Passed as the "before" instant, so the dated statements take in rows of whatever date and can
// stand beside the undated kept sums.
constexpr std::int64_t kEver = std::numeric_limits<std::int64_t>::max();

template <class Key> using Sums = std::map<Key, std::int64_t>;

// Reads column 0 as the key and column 1 as the sum. A NULL or a value of another type makes
// std::get throw, and a repeated key would keep its last row, so the query should give one row per
// key.
template <class Key> Sums<Key> sums(Connection &c, const QString &sql)
{
    Sums<Key> result;
    for (const SqlRow &row : c.query(sql)) {
        if constexpr (std::is_same_v<Key, QString>)
            result[std::get<QString>(row.at(0))] = std::get<std::int64_t>(row.at(1));
        else
            result[std::get<std::int64_t>(row.at(0))] = std::get<std::int64_t>(row.at(1));
    }
    return result;
}

// Leaves zero sums out, so a balance that has returned to nothing compares equal to one that has
// no row.
Sums<std::int64_t> keptParties(Connection &c)
{
    return sums<std::int64_t>(c, QStringLiteral("SELECT party_id, balance_paise FROM "
                                                "kept_party_balances WHERE balance_paise <> 0"));
}

Sums<QString> keptAccounts(Connection &c)
{
    return sums<QString>(c, QStringLiteral("SELECT account_uuid, balance_paise FROM "
                                           "kept_account_balances WHERE balance_paise <> 0"));
}

// Does for the readers' map what the SQL filter does for the kept tables, so a settled party does
// not differ from an absent one.
Sums<std::int64_t> nonZero(const PartyOutstandingMap &map)
{
    Sums<std::int64_t> result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() != 0)
            result[it.key()] = it.value();
    }
    return result;
}

// What every reader of the kept sums shows, beside the same figure summed from the rows by
// the statements that serve the dates before an instant.
struct Figures
{
    Sums<std::int64_t> parties;
    std::int64_t receivables = 0;
    Sums<QString> accounts;
    CashBankTotals totals;
    bool operator==(const Figures &) const = default;
};

// GoogleTest finds this by its name and argument type and prints it when two Figures differ.
// Account uuids are cut to their last four characters to keep the line short.
void PrintTo(const Figures &f, std::ostream *os)
{
    *os << "receivables " << f.receivables << ", cash " << f.totals.cash << ", bank "
        << f.totals.bank << ", parties";
    for (const auto &[id, amount] : f.parties)
        *os << ' ' << id << ':' << amount;
    *os << ", accounts";
    for (const auto &[uuid, amount] : f.accounts)
        *os << ' ' << uuid.right(4).toStdString() << ':' << amount;
}

// Goes through the readers the screens use instead of the tables, so a fault in how a reader
// combines the kept sums shows as well.
Figures kept(Connection &c)
{
    Figures f;
    f.parties = nonZero(PartyBalancesDao(c).partyOutstanding());
    f.receivables = readDashboardReceivables(c);
    MoneyAccountsDao accounts(c);
    for (const AccountWithBalance &row : accounts.getAccountsWithBalances())
        f.accounts[row.account.uuid] = row.balance;
    f.totals = accounts.cashBankTotals();
    return f;
}

Figures fromRows(Connection &c)
{
    Figures f;
    f.parties = nonZero(PartyBalancesDao(c).partyBalancesBefore(kEver));
    // Parties below zero are skipped instead of netted: balances of 5000 and -3000 give
    // receivables of 5000, not 2000.
    for (const auto &[party, balance] : f.parties)
        f.receivables += std::max<std::int64_t>(0, balance);
    // Bills without a party count one by one, by what is still unpaid on them. Sales of 700 and
    // 900 add 1600, while a credit note of -300 is not above its paid amount and takes nothing
    // off. COALESCE turns the NULL of an empty SUM into the 0 that std::get needs.
    f.receivables += std::get<std::int64_t>(c.queryValue(QStringLiteral(
        "SELECT COALESCE(SUM(total_paise - paid_paise), 0) FROM invoices WHERE invoice_type IN "
        "('sales', 'sales_return') AND deleted_at IS NULL AND party_id IS NULL AND total_paise "
        "> paid_paise")));
    MoneyAccountsDao accounts(c);
    // Whatever is not of kind "cash" goes to the bank total, so the two totals together cover the
    // listed accounts.
    for (const AccountWithBalance &row : accounts.getAccountsWithBalancesBefore(kEver)) {
        f.accounts[row.account.uuid] = row.balance;
        (row.account.kind == QLatin1StringView("cash") ? f.totals.cash : f.totals.bank) +=
            row.balance;
    }
    return f;
}

// Ids and bills that earlier steps create and later ones change. The steps hold it by reference,
// so it has to outlive them, and they only make sense in their listed order.
struct Shop
{
    std::int64_t asha = 0;
    std::int64_t ravi = 0;
    std::int64_t chitra = 0;
    Invoice sale;
    Invoice purchase;
    Invoice walkIn;
    std::int64_t salePayment = 0;
    std::int64_t cheque = 0;
    std::int64_t advance = 0;
    std::int64_t transfer = 0;
    std::int64_t rent = 0;
    QString bank;
};

void sql(Connection &c, const char *text, const SqlArgs &args = {})
{
    c.execute(QString::fromUtf8(text), args);
}

// Adds a fresh category on each call, since an expense needs one. Leaving out the account stores
// none, and the payment method is then all that tells where the money went.
std::int64_t expense(Connection &c, const char *kind, std::int64_t amount, const char *method,
                     const std::optional<QString> &account = std::nullopt)
{
    ExpenseCategoriesCompanion category;
    category.name = QStringLiteral("Rent");
    const std::int64_t categoryId = insert(c, category);
    ExpensesCompanion e;
    e.kind = QString::fromLatin1(kind);
    e.categoryId = categoryId;
    e.expenseDate = day(2024, 6, 1);
    e.amountPaise = amount;
    e.paymentMethod = QString::fromLatin1(method);
    e.accountUuid = account;
    return insert(c, e);
}

// Inserts a movement between or within accounts. In this file a counter account is given for
// transfers; adjustments pass none.
std::int64_t movement(Connection &c, const char *type, const QString &account,
                      const std::optional<QString> &counter, std::int64_t amount)
{
    AccountTransactionsCompanion row;
    row.txnType = QString::fromLatin1(type);
    row.accountUuid = account;
    row.counterAccountUuid = counter;
    row.amountPaise = amount;
    row.txnDate = day(2024, 6, 2);
    return insert(c, row);
}

} // namespace

// Every kind of write to the rows the kept sums cover, each followed by every figure read
// from them (the parties list's balances, the home page's receivables and cash and bank,
// each account's balance) beside the same figures summed from the rows, and the kept sums
// beside the sums worked out afresh.
TEST(KeptBalances, KeptInStepWithEveryWrite)
{
    // One database serves the whole chain, so a sum that goes wrong in one step stays wrong and
    // also shows in the steps after it.
    TestDatabase t;
    Shop s;
    const std::vector<std::pair<const char *, std::function<void(Connection &)>>> steps = {
        {"parties with openings on both sides",
         [&](Connection &c) {
             s.asha = books::addParty(c, QStringLiteral("Asha"), 5000);
             s.ravi = books::addParty(c, QStringLiteral("Ravi"), 3000, QStringLiteral("payable"));
             s.chitra = books::addParty(c, QStringLiteral("Chitra"));
             s.bank = books::addBank(c, QStringLiteral("Bank"), 100000);
         }},
        {"bills of every kind, and sales and credit notes without a party",
         [&](Connection &c) {
             s.sale = books::sale(c, s.asha, 118000, day(2024, 5, 1), QStringLiteral("S-1"));
             s.purchase = books::addInvoice(c, s.ravi, QStringLiteral("purchase"), 50000,
                                            day(2024, 5, 2), QStringLiteral("P-1"));
             books::addInvoice(c, s.asha, QStringLiteral("sales_return"), -8000, day(2024, 5, 3),
                               QStringLiteral("CN-1"));
             books::addInvoice(c, s.ravi, QStringLiteral("purchase_return"), -2000, day(2024, 5, 3),
                               QStringLiteral("DN-1"));
             s.walkIn = books::sale(c, std::nullopt, 700, day(2024, 5, 3), QStringLiteral("S-2"));
             books::sale(c, std::nullopt, 900, day(2024, 5, 3), QStringLiteral("S-3"));
             books::addInvoice(c, std::nullopt, QStringLiteral("sales_return"), -300,
                               day(2024, 5, 3), QStringLiteral("CN-2"));
         }},
        {"payments in every form: on bills, on account, a cheque",
         [&](Connection &c) {
             books::payInvoice(c, s.walkIn, {QStringLiteral("in"), 200, day(2024, 5, 3)});
             s.salePayment = books::payInvoice(c, s.sale,
                                               {QStringLiteral("in"), 18000, day(2024, 5, 4),
                                                QStringLiteral("upi"), books::cashUuid(c)});
             s.cheque = books::payInvoice(
                 c, s.purchase,
                 {QStringLiteral("out"), 20000, day(2024, 5, 5), QStringLiteral("cheque"), s.bank});
             s.advance =
                 books::payOnAccount(c, s.chitra, {QStringLiteral("in"), 3000, day(2024, 5, 6)}).id;
             books::payOnAccount(
                 c, s.ravi,
                 {QStringLiteral("out"), 1000, day(2024, 5, 6), QStringLiteral("bank"), s.bank});
         }},
        {"the cheque cleared into the bank",
         [&](Connection &c) { PaymentsDao(c).markChequeCleared(s.cheque, s.bank); }},
        {"the cheque bounced after all",
         [&](Connection &c) { PaymentsDao(c).markChequeBounced(s.cheque); }},
        {"the bounced cheque cleared into the account it was written on",
         [&](Connection &c) {
             // Written as plain SQL to reach a state the two DAO calls above do not leave:
             // cleared, but with no deposit account, so the account on the payment itself has to
             // count.
             sql(c,
                 "UPDATE payments SET cheque_status = 'cleared', cheque_deposit_account_uuid = "
                 "NULL WHERE id = ?",
                 {s.cheque});
         }},
        {"a payment moved to another account",
         [&](Connection &c) {
             // The 18000 must leave the cash account and arrive at the bank; adding it to the new
             // account alone would leave it in both.
             sql(c, "UPDATE payments SET account_uuid = ? WHERE id = ?", {s.bank, s.salePayment});
         }},
        {"a bill binned and restored",
         [&](Connection &c) {
             sql(c, "UPDATE invoices SET deleted_at = 1 WHERE id = ?", {s.sale.id});
             // Compared while the bill is still in the bin. After the restore the sums are back
             // where they began, so a write missed both ways would go unnoticed at the end of the
             // step.
             EXPECT_EQ(kept(c), fromRows(c));
             sql(c, "UPDATE invoices SET deleted_at = NULL WHERE id = ?", {s.sale.id});
         }},
        {"a sale moved to another party with its payments",
         [&](Connection &c) {
             // Only the invoice row is written, yet the payments on it change party along with it,
             // so a change to the bill has to carry their amounts too.
             sql(c, "UPDATE invoices SET party_id = ? WHERE id = ?", {s.ravi, s.sale.id});
         }},
        {"a sale without a party given one, and a total and a paid amount changed",
         [&](Connection &c) {
             sql(c, "UPDATE invoices SET party_id = ? WHERE id = ?", {s.chitra, s.walkIn.id});
             // Touches several rows in one statement and moves one across the condition for
             // receivables: the credit note without a party goes from -300 to 700 with 100 paid,
             // so it changes from nothing due to 600 due.
             sql(c,
                 "UPDATE invoices SET total_paise = total_paise + 1000, paid_paise = 100 "
                 "WHERE party_id IS NULL OR id = ?",
                 {s.sale.id});
         }},
        {"a payment moved to another bill, its amount and direction changed",
         [&](Connection &c) {
             // Changes bill, amount and direction in one update. The old row's effect, 18000 in on
             // the sale, has to be taken off with the old values before 4000 out on the purchase
             // is put on with the new ones.
             sql(c,
                 "UPDATE payments SET invoice_id = ?, amount_paise = 4000, direction = 'out' "
                 "WHERE id = ?",
                 {s.purchase.id, s.salePayment});
         }},
        {"an advance turned into a payment of a bill",
         [&](Connection &c) {
             // With party_id cleared, the payment's party can only come from its bill. The 3000
             // therefore leaves the party that paid it in advance and counts for the party the
             // sale now has.
             sql(c, "UPDATE payments SET invoice_id = ?, party_id = NULL WHERE id = ?",
                 {s.sale.id, s.advance});
         }},
        {"a payment deleted",
         [&](Connection &c) {
             sql(c, "UPDATE payments SET deleted_at = 1 WHERE id = ?", {s.salePayment});
         }},
        {"a bill turned into another kind",
         [&](Connection &c) {
             sql(c, "UPDATE invoices SET invoice_type = 'purchase_return' WHERE id = ?",
                 {s.sale.id});
         }},
        {"an opening changes side and a party is binned",
         [&](Connection &c) {
             // Moving an opening of 5000 to the other side shifts the balance by 10000: the old
             // amount comes off and its opposite goes on.
             sql(c, "UPDATE parties SET balance_type = 'payable' WHERE id = ?", {s.asha});
             sql(c, "UPDATE parties SET deleted_at = 1 WHERE id = ?", {s.chitra});
         }},
        {"adjustments and transfers",
         [&](Connection &c) {
             const QString cash = books::cashUuid(c);
             movement(c, "adjustment_add", cash, std::nullopt, 5000);
             movement(c, "adjustment_reduce", s.bank, std::nullopt, 700);
             s.transfer = movement(c, "transfer", s.bank, cash, 2500);
         }},
        {"a transfer changed, then deleted",
         [&](Connection &c) {
             // SQLite evaluates the right-hand sides on the old row, so the transfer now runs from
             // the bank to the bank and its two legs of 3000 cancel. This is compared at once
             // because the delete that follows hides it.
             sql(c,
                 "UPDATE account_transactions SET amount_paise = 3000, counter_account_uuid = "
                 "account_uuid WHERE id = ?",
                 {s.transfer});
             EXPECT_EQ(kept(c), fromRows(c));
             sql(c, "UPDATE account_transactions SET deleted_at = 1 WHERE id = ?", {s.transfer});
         }},
        {"expenses and income: in cash, on an account, by UPI without one",
         [&](Connection &c) {
             // The UPI expense has neither an account nor cash as its method. It gives the sum
             // under the empty account key that sawEverySum waits for below.
             s.rent = expense(c, "expense", 1180, "cash");
             expense(c, "other_income", 300, "cash");
             expense(c, "expense", 5000, "upi");
             expense(c, "expense", 400, "bank", s.bank);
         }},
        {"an expense in cash moved onto the bank, then its kind and amount changed",
         [&](Connection &c) {
             // The expense goes from cash to the bank and back again, so the figures are compared
             // in between, where a move missed both ways would still show.
             sql(c, "UPDATE expenses SET account_uuid = ? WHERE id = ?", {s.bank, s.rent});
             EXPECT_EQ(kept(c), fromRows(c));
             sql(c,
                 "UPDATE expenses SET account_uuid = NULL, kind = 'other_income', amount_paise "
                 "= 99 WHERE id = ?",
                 {s.rent});
         }},
        {"another account made the default Cash",
         [&](Connection &c) {
             // No payment, expense or transfer row is written here, only which account is the
             // default. The figures that depend on the default must follow without a trigger on
             // those rows having run.
             sql(c, "UPDATE money_accounts SET is_default = 0");
             MoneyAccountsCompanion till;
             till.kind = QStringLiteral("cash");
             till.displayName = QStringLiteral("Till");
             till.isDefault = true;
             insert(c, till);
         }},
        {"a bill purged after its payments",
         [&](Connection &c) {
             // Takes the payments first and the bill after, the order in which each payment can
             // still find its bill when it goes.
             sql(c, "DELETE FROM payments WHERE invoice_id = ?", {s.purchase.id});
             sql(c, "DELETE FROM invoices WHERE id = ?", {s.purchase.id});
         }},
        {"a bill purged before its payment, an expense and a transfer purged",
         [&](Connection &c) {
             // The opposite order: the sale goes while the advance still names it and has no party
             // of its own, so deleting the payment afterwards finds no bill to tell whose it was.
             sql(c, "PRAGMA foreign_keys = OFF");
             sql(c, "DELETE FROM invoices WHERE id = ?", {s.sale.id});
             sql(c, "DELETE FROM payments WHERE id = ?", {s.advance});
             sql(c, "PRAGMA foreign_keys = ON");
             sql(c, "DELETE FROM expenses WHERE id = ?", {s.rent});
             sql(c, "DELETE FROM account_transactions WHERE id = ?", {s.transfer});
         }},
    };
    // Set once a single step shows receivables above zero, cash that is not zero and a sum under
    // the empty account key together. Without it the comparisons could pass by setting zeros
    // beside zeros.
    bool sawEverySum = false;
    for (const auto &[what, step] : steps) {
        SCOPED_TRACE(what);
        t.run([&, &step = step](Connection &c) {
            step(c);
            // The first comparison tests the readers and the next two the kept tables themselves,
            // so a failure shows whether the stored sums or their reading went wrong.
            const Figures ours = kept(c);
            EXPECT_EQ(ours, fromRows(c));
            EXPECT_EQ(keptParties(c), sums<std::int64_t>(c, partyBalancesFromScratchSql()));
            EXPECT_EQ(keptAccounts(c), sums<QString>(c, accountBalancesFromScratchSql()));
            sawEverySum = sawEverySum || (ours.receivables > 0 && ours.totals.cash != 0 &&
                                          keptAccounts(c).contains(QString()));
        });
    }
    EXPECT_TRUE(sawEverySum);
}

// A file whose triggers went (an older program's file, a restored one stripped of them) or
// whose sums are wrong has them worked out again when it opens, with what was written
// meanwhile, and keeps them from then on.
TEST(KeptBalances, WorkedOutAgainWhenATriggerIsMissing)
{
    TestDatabase t;
    const std::int64_t party = t.run([](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Asha"));
        books::sale(c, id, 10000, day(2024, 5, 1), QStringLiteral("S-1"));
        expense(c, "expense", 500, "cash");
        // Spoils the account sums as well, although the dropped trigger concerns invoices. The
        // -500 checked after reopening shows that one absent trigger causes both sets to be worked
        // out again.
        sql(c, "UPDATE kept_account_balances SET balance_paise = 123");
        sql(c, "DROP TRIGGER kept_balances_invoices_insert");
        books::sale(c, id, 2500, day(2024, 5, 2), QStringLiteral("S-2"));
        return id;
    });
    // Confirms the damage before reopening: the second sale of 2500 went in without its trigger,
    // so the kept sum still stands at 10000.
    EXPECT_EQ(t.run([](Connection &c) { return keptParties(c); }),
              (Sums<std::int64_t>{{party, 10000}}));
    t.reopen();
    EXPECT_EQ(t.run([](Connection &c) { return keptParties(c); }),
              (Sums<std::int64_t>{{party, 12500}}));
    t.run([](Connection &c) { EXPECT_EQ(kept(c), fromRows(c)); });
    EXPECT_EQ(t.run([](Connection &c) { return MoneyAccountsDao(c).cashBankTotals().cash; }), -500);
    // Another sale of 500 takes the sum from 12500 to 13000, which happens only if reopening
    // brought back the trigger and did not just correct the numbers.
    t.run([party](Connection &c) {
        books::sale(c, party, 500, day(2024, 5, 3), QStringLiteral("S-3"));
    });
    EXPECT_EQ(t.run([](Connection &c) { return keptParties(c); }),
              (Sums<std::int64_t>{{party, 13000}}));
}

// A file opened by the build that kept two sets of sums over the same rows (one for the home
// page, one for the lists) is moved to the one set when it opens, in one step: a move that
// fails leaves every earlier table and trigger where it was.
TEST(KeptBalances, AFileWithTheEarlierTwoSetsIsMovedToOneInOneStep)
{
    // Two tables and three triggers in the shape of the earlier sets. The last trigger adds 1 to
    // the kept party balances on each new bill, so the exact 10700 at the end shows the sums were
    // worked out again and not carried over.
    const char *earlier[] = {
        "CREATE TABLE party_ledger_totals (party_id INTEGER PRIMARY KEY, amount_paise INTEGER "
        "NOT NULL)",
        "CREATE TABLE account_payment_totals (account_uuid TEXT PRIMARY KEY, amount_paise "
        "INTEGER NOT NULL)",
        "CREATE TRIGGER ledger_totals_bill_insert AFTER INSERT ON invoices BEGIN INSERT INTO "
        "party_ledger_totals VALUES (NEW.id, 1); END",
        "CREATE TRIGGER account_totals_payment_delete AFTER DELETE ON payments BEGIN DELETE "
        "FROM account_payment_totals; END",
        "CREATE TRIGGER kept_party_balances_invoices_insert AFTER INSERT ON invoices BEGIN "
        "UPDATE kept_party_balances SET balance_paise = balance_paise + 1; END",
    };
    // Lists the earlier objects that are still present. The pattern "kept_party_balances_%" needs
    // at least one character after the name, so the current table kept_party_balances is not
    // listed.
    const auto objects = [](Connection &c) {
        QStringList names;
        for (const SqlRow &row : c.query(QStringLiteral(
                 "SELECT name FROM sqlite_schema WHERE name IN ('party_ledger_totals', "
                 "'account_payment_totals') OR name LIKE 'ledger_totals%' OR name LIKE "
                 "'account_totals%' OR name LIKE 'kept_party_balances_%' ORDER BY name")))
            names << row.text(u"name");
        return names;
    };
    TestDatabase t;
    const std::int64_t party = t.run([&](Connection &c) {
        const std::int64_t id = books::addParty(c, QStringLiteral("Asha"), 700);
        for (const char *statement : earlier)
            sql(c, statement);
        // What stops the move halfway: a view where a table of sums should be.
        sql(c, "DROP TABLE kept_account_balances");
        sql(c, "CREATE VIEW kept_account_balances AS SELECT '' AS account_uuid, 0 AS "
               "balance_paise");
        books::sale(c, id, 10000, day(2024, 5, 1), QStringLiteral("S-1"));
        return id;
    });
    const QStringList before = t.run(objects);
    // Makes sure the five statements took effect; otherwise the comparison after the failed move
    // could be between two empty lists.
    ASSERT_EQ(before.size(), 5);
    t.reopen();
    // The database is opened by run() and not by reopen(), so an empty body is enough to start the
    // move and meet its error.
    EXPECT_ANY_THROW(t.run([](Connection &) {}));
    {
        // A bare connection looks at the file without starting the move, and so can see what the
        // failed one left. The block closes it before the next reopen.
        Connection raw(t.databasePath());
        EXPECT_EQ(objects(raw), before);
        // Takes away the obstacle. The file now has neither the view nor the table of account
        // sums, so the next opening has to create the table as well.
        raw.execute(QStringLiteral("DROP VIEW kept_account_balances"));
    }
    t.reopen();
    EXPECT_EQ(t.run(objects), QStringList());
    t.run([](Connection &c) {
        EXPECT_EQ(kept(c), fromRows(c));
        // A sale written after the move shows that the new triggers are at work. Having no party,
        // it is kept under key 0, which is the 300 in the final check; the party's 10700 is its
        // opening of 700 plus the sale of 10000.
        books::sale(c, std::nullopt, 300, day(2024, 5, 2), QStringLiteral("S-2"));
        EXPECT_EQ(kept(c), fromRows(c));
    });
    EXPECT_EQ(t.run([](Connection &c) { return keptParties(c); }),
              (Sums<std::int64_t>{{0, 300}, {party, 10700}}));
}
