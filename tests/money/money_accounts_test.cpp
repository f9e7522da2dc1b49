/*
 * Checks how balances, ledgers and period statements of money accounts follow from stored
 * payments, cheques, transfers, adjustments and expenses, and how rupee text and IFSC codes are
 * read. The account tests start from a fresh TestDatabase, write through the repository, the DAOs
 * or plain SQL, and compare what is read back with sums worked out by hand. Amounts are in paise,
 * and ledger amounts carry a sign, with money in positive. Several tests also inspect SQLite's
 * query plan, so a changed query or index can fail here while its results stay right. The largest
 * test uses the fold of a whole ledger as its reference for two bounded ways of loading a
 * statement.
 */
#include "money/cash_bank_repository.h"
#include "money/money_accounts_dao.h"
#include "money/money_input.h"
#include "money/payments_dao.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/invalid_argument_error.h"
#include "shared/qt_printers.h"
#include "support/query_plan.h"
#include "support/test_database.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "books_fixture.h"

using namespace tarsin;
using namespace tarsin::test;
using books::day;

namespace {

// The branch code is the same for all accounts built here, so accounts of one test are told apart
// by name and uuid. The opening balance is in paise and defaults to zero, which lets a test read
// movements straight off the balance.
BankAccountInput bank(const QString &name, std::int64_t opening = 0)
{
    BankAccountInput in;
    in.displayName = name;
    in.ifsc = QStringLiteral("HDFC0001234");
    in.openingBalancePaise = opening;
    return in;
}

// Reads through a DAO built on the test's own connection, not through the repository, so a balance
// written by the repository is checked by a second route.
std::int64_t balanceOf(TestDatabase &t, const QString &uuid)
{
    return t.run([uuid](Connection &c) { return MoneyAccountsDao(c).accountCurrentBalance(uuid); });
}

// Turns a refusal into text that can be compared. An InvalidArgumentError gives "argument:
// message", so one raised without an argument name starts with a bare ": ", as the transfer to
// itself does below. Other user-facing errors give their message alone. An action that succeeds
// gives an empty string, which fails a comparison with any expected text; exceptions of other
// types pass through to the test.
QString refusalMoneyAccounts(const std::function<void()> &action)
{
    try {
        action();
        return {};
    } catch (const InvalidArgumentError &e) {
        return e.argumentName() + QStringLiteral(": ") + e.message();
    } catch (const UserFacingError &e) {
        return e.message();
    }
}

// Writes the expense row directly and returns the id that the caller can use to mark it deleted.
// Without an account the row stores no account uuid, and then the payment method decides whether
// it belongs to the cash drawer.
std::int64_t addExpense(Connection &c, const char *kind, std::int64_t amount, std::int64_t date,
                        const char *method, const std::optional<QString> &account)
{
    // Static holds the query text, not the category's id, so the id is looked up again in
    // whichever database the connection belongs to.
    static const QString category = QStringLiteral("SELECT id FROM expense_categories");
    // The category is made on the first call for a database and shared afterwards, by income rows
    // too, since the tests tell expenses from income by the kind of the row itself.
    if (c.query(category).empty()) {
        ExpenseCategoriesCompanion rent;
        rent.name = QStringLiteral("Rent");
        rent.kind = QStringLiteral("expense");
        insert(c, rent);
    }
    ExpensesCompanion e;
    e.kind = QString::fromLatin1(kind);
    e.categoryId = std::get<std::int64_t>(c.queryValue(category));
    e.expenseDate = date;
    e.amountPaise = amount;
    e.paymentMethod = QString::fromLatin1(method);
    e.accountUuid = account;
    // The amount doubles as the note, so rows of one day and kind differ in their description as
    // well. Two rows whose texts were swapped would then show up in a comparison.
    e.notes = std::optional<QString>(QString::number(amount));
    return insert(c, e);
}

} // namespace

// Binary order compares character codes, so "HDFC" (H is 0x48) comes before "axis" (a is 0x61). An
// order that ignored case would put axis ahead of both other names.
TEST(MoneyAccounts, CashLeadsThenNamesInBinaryOrder)
{
    TestDatabase t;
    CashBankRepository repository(t.db());
    await(repository.addBankAccount(bank(QStringLiteral("axis"))));
    const MoneyAccount hdfc = await(repository.addBankAccount(bank(QStringLiteral("HDFC"))));
    EXPECT_EQ(hdfc.kind, QStringLiteral("bank"));
    EXPECT_FALSE(hdfc.isDefault);
    QStringList names;
    for (const MoneyAccount &account : await(repository.getMoneyAccounts()))
        names << account.displayName;
    EXPECT_EQ(names, QStringList(
                         {QStringLiteral("Cash"), QStringLiteral("HDFC"), QStringLiteral("axis")}));
    EXPECT_EQ(await(repository.getDefaultMoneyAccount())->displayName, QStringLiteral("Cash"));
}

// Follows three accounts through two transfers, two adjustments and a late change of opening
// balance. The expected figures are running sums, so a step added in the middle changes the later
// ones.
TEST(MoneyAccounts, TransfersAdjustmentsAndOpeningBalancesMoveBalances)
{
    TestDatabase t;
    CashBankRepository repository(t.db());
    const MoneyAccount a = await(repository.addBankAccount(bank(QStringLiteral("A"))));
    const MoneyAccount b = await(repository.addBankAccount(bank(QStringLiteral("B"))));
    const QString cash = t.run([](Connection &c) { return books::cashUuid(c); });

    // A starts at zero, so this transfer takes it to -500: an account may go below zero, and the
    // write is not refused for lack of money.
    await(repository.transferMoney(a.uuid, b.uuid, 500, day(2024, 6, 1), QStringLiteral("move")));
    EXPECT_EQ(balanceOf(t, a.uuid), -500);
    EXPECT_EQ(balanceOf(t, b.uuid), 500);
    await(repository.transferMoney(cash, b.uuid, 500, day(2024, 6, 2), std::nullopt));
    await(repository.adjustBalance(cash, true, 2000, day(2024, 6, 3), QStringLiteral("found")));
    await(repository.adjustBalance(a.uuid, false, 100, day(2024, 6, 4), std::nullopt));
    // The opening balance changes after the movements are recorded. Balances must pick it up at
    // once, which they can do only if it is added when the balance is read. The account is
    // addressed by id here, but by uuid in transfers and adjustments.
    await(repository.editMoneyAccount(a.id, bank(QStringLiteral("A"), 10000)));
    const auto totals = t.run([](Connection &c) { return MoneyAccountsDao(c).cashBankTotals(); });
    // Cash is -500 + 2000 = 1500. A is 10000 - 500 - 100 = 9400 and B is 500 + 500 = 1000, so the
    // banks hold 10400. The transfer from A to B cancels out within the bank total, while the one
    // from cash moves 500 between the two totals.
    EXPECT_EQ(totals, (CashBankTotals{1500, 10000 - 600 + 1000}));

    // Two rows come back for A, the latest date first. The opening balance of 10000 is not a row
    // of its own, so a caller that folds the ledger has to supply it separately.
    const auto ledger = await(repository.getAccountLedgerEntries(a.uuid));
    ASSERT_EQ(ledger.size(), 2u);
    // The adjustment was made without a note, and that reads back as an empty description.
    EXPECT_EQ(ledger[0], (AccountLedgerEntry{QStringLiteral("adjustment_reduce"), day(2024, 6, 4),
                                             QString(), -100}));
    EXPECT_EQ(ledger[1], (AccountLedgerEntry{QStringLiteral("transfer_out"), day(2024, 6, 1),
                                             QStringLiteral("move"), -500}));
    const auto into = await(repository.getAccountLedgerEntries(b.uuid));
    // The latest date comes first, so the last entry of B is the transfer of 1 June. It is the
    // other side of A's transfer_out: same day and note, opposite sign.
    EXPECT_EQ(into.back(), (AccountLedgerEntry{QStringLiteral("transfer_in"), day(2024, 6, 1),
                                               QStringLiteral("move"), 500}));
    // The date is exclusive: the reduction of 100 made on 4 June itself is left out, so the result
    // is 9500 and not 9400.
    EXPECT_EQ(await(repository.accountBalanceBefore(a.uuid, day(2024, 6, 4))), 10000 - 500);
}

// A payment counts on the account it names, plus for "in" and minus for "out". One that names no
// account moves none, so the 9999 must appear neither in the ledger nor in the balance.
TEST(MoneyAccounts, PaymentsCountOnTheirAccountWithTheirDescription)
{
    TestDatabase t;
    const auto [uuid, ledger, balance] = t.run([](Connection &c) {
        const QString b = books::addBank(c, QStringLiteral("B"));
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        books::payOnAccount(c, party,
                            {QStringLiteral("in"), 700, day(2024, 6, 1), QStringLiteral("upi"), b});
        books::payOnAccount(
            c, party, {QStringLiteral("out"), 200, day(2024, 6, 2), QStringLiteral("bank"), b});
        books::payOnAccount(c, party, {QStringLiteral("in"), 9999, day(2024, 6, 3)}); // no account
        // Relies on the fresh database numbering its payments from 1 in the order they were
        // recorded. Payment 1 gets both texts to show that the reference wins over the notes;
        // payment 2 gets notes alone to show the fallback.
        c.execute(
            QStringLiteral("UPDATE payments SET reference = 'UTR1', notes = 'n' WHERE id = 1"));
        c.execute(QStringLiteral("UPDATE payments SET notes = 'only notes' WHERE id = 2"));
        MoneyAccountsDao dao(c);
        return std::tuple{b, dao.getAccountLedgerEntries(b), dao.accountCurrentBalance(b)};
    });
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_EQ(ledger[0].description, QStringLiteral("only notes"));
    EXPECT_EQ(ledger[0].amount, -200);
    EXPECT_EQ(ledger[1].description, QStringLiteral("UTR1"));
    // 700 in less 200 out gives 500.
    EXPECT_EQ(balance, 500);
}

// These rows name no account at all. The cash method is what ties them to the drawer, so the UPI
// expense of 5000 touches neither the drawer nor the bank account.
TEST(MoneyAccounts, CashExpensesAndIncomeMoveTheDrawer)
{
    TestDatabase t;
    const auto [cash, bankBalance, ledger, totals, before] = t.run([](Connection &c) {
        const QString bankUuid = books::addBank(c, QStringLiteral("B"));
        ExpenseCategoriesCompanion category;
        category.name = QStringLiteral("Rent");
        category.kind = QStringLiteral("expense");
        const std::int64_t rent = insert(c, category);
        const auto spend = [&](const char *kind, std::int64_t amount, std::int64_t date,
                               const char *method, bool isDeleted = false) {
            ExpensesCompanion e;
            e.kind = QString::fromLatin1(kind);
            e.categoryId = rent;
            e.expenseDate = date;
            e.amountPaise = amount;
            e.paymentMethod = QString::fromLatin1(method);
            e.notes = std::optional<QString>(QStringLiteral("note"));
            // Deletion is a timestamp on a row that stays in the table, so balance and ledger
            // queries both have to filter it out. If they did not, the 7000 would show up here.
            if (isDeleted)
                e.deletedAt = std::optional<std::int64_t>(date);
            insert(c, e);
        };
        spend("expense", 1180, day(2024, 6, 1), "cash");
        spend("other_income", 300, day(2024, 6, 2), "cash");
        spend("expense", 5000, day(2024, 6, 3), "upi");        // not the drawer's
        spend("expense", 7000, day(2024, 6, 3), "cash", true); // deleted
        MoneyAccountsDao dao(c);
        const QString drawer = books::cashUuid(c);
        return std::tuple{dao.accountCurrentBalance(drawer), dao.accountCurrentBalance(bankUuid),
                          dao.getAccountLedgerEntries(drawer), dao.cashBankTotals(),
                          dao.getAccountsWithBalancesBefore(day(2024, 6, 2))};
    });
    // -1180 + 300 leaves -880. The cash total must agree with the drawer's own balance although it
    // comes from a different DAO call.
    EXPECT_EQ(cash, -1180 + 300);
    EXPECT_EQ(bankBalance, 0);
    EXPECT_EQ(totals.cash, cash);
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_EQ(ledger[0], (AccountLedgerEntry{QStringLiteral("income"), day(2024, 6, 2),
                                             QStringLiteral("note"), 300}));
    EXPECT_EQ(ledger[1].kind, QStringLiteral("expense"));
    EXPECT_EQ(ledger[1].amount, -1180);
    // Stops the test before front() is called on an empty vector, which would be undefined
    // behaviour.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front().account.kind, QStringLiteral("cash"));
    // Only the expense of 1 June lies before 2 June; the income of 2 June falls on the exclusive
    // bound and is left out.
    EXPECT_EQ(before.front().balance, -1180);
}

// Two kinds of payment move an account, each read through its own index: the live payments
// other than cheques recorded on it, and the live cheques cleared into it (into the account
// they were recorded on when no deposit account is named), counted from their clearing.
TEST(MoneyAccounts, ABalanceAddsItsPaymentsAndItsClearedChequesWithoutReadingTheShop)
{
    TestDatabase t;
    const auto [a, b, aBefore, plan] = t.run([](Connection &c) {
        const QString bankA = books::addBank(c, QStringLiteral("A"));
        const QString bankB = books::addBank(c, QStringLiteral("B"));
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        const auto pay = [&](const char *direction, std::int64_t amount, std::int64_t date,
                             const char *method, const QString &account) {
            return books::payOnAccount(c, party,
                                       {QString::fromLatin1(direction), amount, date,
                                        QString::fromLatin1(method), account})
                .id;
        };
        pay("in", 1000, day(2024, 6, 1), "upi", bankA);
        pay("out", 300, day(2024, 6, 2), "bank", bankA);
        const std::int64_t deleted = pay("in", 5000, day(2024, 6, 1), "cash", bankA);
        const std::int64_t intoB = pay("in", 2000, day(2024, 6, 1), "cheque", bankA);
        const std::int64_t noDeposit = pay("in", 4000, day(2024, 6, 1), "cheque", bankA);
        pay("in", 8000, day(2024, 6, 1), "cheque", bankA); // open
        const std::int64_t clearedThenDeleted = pay("in", 16000, day(2024, 6, 1), "cheque", bankB);
        PaymentsDao payments(c);
        // Marking comes before the direct updates below, which then build states on top of a
        // cleared cheque: one without a deposit account and one deleted after clearing.
        payments.markChequeCleared(intoB, bankB);
        payments.markChequeCleared(noDeposit, bankB);
        payments.markChequeCleared(clearedThenDeleted, bankB);
        // With the deposit account removed, the cheque falls back to the account it was recorded
        // on. Its 4000 therefore counts on A, although it was marked as cleared into B.
        c.execute(QStringLiteral("UPDATE payments SET cheque_deposit_account_uuid = NULL WHERE "
                                 "id = ?"),
                  {noDeposit});
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = 1 WHERE id IN (?, ?)"),
                  {deleted, clearedThenDeleted});
        MoneyAccountsDao accounts(c);
        return std::tuple{accounts.accountCurrentBalance(bankA),
                          accounts.accountCurrentBalance(bankB),
                          accounts.accountBalanceBefore(bankA, day(2024, 6, 3)),
                          queryPlan(c, MoneyAccountsDao::accountMovesNowSql()) +
                              queryPlan(c, MoneyAccountsDao::accountPaymentsBeforeSql())};
    });
    // Of the payments recorded on A, the deleted 5000 and the open cheque of 8000 do not count,
    // and the cheque of 2000 went to B. That leaves 4700.
    EXPECT_EQ(a, 1000 - 300 + 4000);
    // B has the 2000 cheque cleared into it. Its own cheque of 16000 was cleared as well but then
    // deleted, so it drops out.
    EXPECT_EQ(b, 2000);
    EXPECT_EQ(aBefore, 1000 - 300); // the cheques cleared today
    // Both balance queries must reach their rows through an index. A full scan of any table in
    // either plan would be listed here and fail the test.
    EXPECT_EQ(fullScans(plan), QStringList());
}

// The statement reads only its period's rows and takes its opening from the balance before
// it; it must give what folding the whole ledger gives, for every kind of row that moves an
// account, dated before, in and after the period, with rows of one day in the ledger's order.
TEST(MoneyAccounts, AStatementOfItsPeriodAloneEqualsTheWholeLedgersFold)
{
    TestDatabase t;
    const std::int64_t from = day(2025, 4, 1);
    const std::int64_t to = day(2026, 4, 1);
    const auto [uuids, plan] = t.run([&](Connection &c) {
        const QString cash = books::cashUuid(c);
        const QString a = books::addBank(c, QStringLiteral("A"), 50000);
        const QString b = books::addBank(c, QStringLiteral("B"), -700);
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        // The invoice is dated before the payments and is larger than their sum: those recorded
        // against it below come to 552527 paise, deleted and bounced ones included.
        const Invoice sale = books::sale(c, party, 900000, day(2025, 1, 1), QStringLiteral("S-1"));
        MoneyAccountsDao accounts(c);
        PaymentsDao payments(c);
        // Records a cheque on one account and, if a clearing date is given, clears it on that
        // date. Without a date it stays open. It returns the payment's id so the caller can bounce
        // it afterwards.
        const auto cheque = [&](std::int64_t amount, std::int64_t paidOn, const QString &on,
                                const std::optional<QString> &into,
                                std::optional<std::int64_t> clearedOn) {
            const std::int64_t id = books::payInvoice(
                c, sale, {QStringLiteral("in"), amount, paidOn, QStringLiteral("cheque"), on});
            if (clearedOn) {
                // Marking needs an actual account, so the recorded one stands in when no deposit
                // account is wanted. The update after it then replaces the clearing date with the
                // chosen one and writes the deposit account as asked, NULL included. In the other
                // order the marking would overwrite both.
                payments.markChequeCleared(id, into.value_or(on));
                c.execute(QStringLiteral("UPDATE payments SET cleared_at = ?, "
                                         "cheque_deposit_account_uuid = ? WHERE id = ?"),
                          {*clearedOn, into, id});
            }
            return id;
        };
        // One of each kind on each side of the period and inside it; 2025-06-01 has several.
        for (const std::int64_t date : {day(2025, 3, 31), day(2025, 6, 1), day(2026, 4, 1)}) {
            accounts.adjustAccountBalance(a, true, 1000, date, QStringLiteral("found"));
            accounts.adjustAccountBalance(a, false, 300, date, std::nullopt);
            accounts.transferBetweenAccounts(a, b, 2000, date, QStringLiteral("move"));
            accounts.transferBetweenAccounts(cash, a, 4000, date, std::nullopt);
            books::payInvoice(c, sale,
                              {QStringLiteral("in"), 7000, date, QStringLiteral("upi"), a});
            books::payOnAccount(c, party,
                                {QStringLiteral("out"), 1100, date, QStringLiteral("bank"), a});
            books::payInvoice(c, sale,
                              {QStringLiteral("in"), 500, date, QStringLiteral("cash"), cash});
            books::payInvoice(c, sale, {QStringLiteral("in"), 9, date, QStringLiteral("upi")});
            cheque(20000, date, b, a, date);                    // recorded on B, cleared into A
            cheque(30000, date, a, std::nullopt, date);         // cleared, no deposit account named
            cheque(40000, date, a, std::nullopt, std::nullopt); // open
            addExpense(c, "expense", 1200, date, "upi", a);
            addExpense(c, "other_income", 800, date, "upi", a);
            addExpense(c, "expense", 600, date, "cash", std::nullopt); // the drawer's
            addExpense(c, "expense", 650, date, "cash", std::nullopt);
            addExpense(c, "expense", 99, date, "upi", std::nullopt); // no account's
        }
        // Cleared before the period though paid in it, and paid before it though cleared in it.
        cheque(50000, day(2025, 4, 2), b, a, day(2025, 3, 30));
        // Cleared on the first day of the period, which is inclusive. Counting by payment date
        // instead would move this cheque into the opening balance, and the one above it into the
        // rows.
        cheque(60000, day(2025, 3, 1), b, a, day(2025, 4, 1));
        const std::int64_t bounced =
            cheque(70000, day(2025, 6, 1), a, std::nullopt, day(2025, 6, 1));
        // A cheque that bounces after clearing moves nothing, so its 70000 is absent from the rows
        // of 1 June checked at the end.
        payments.markChequeBounced(bounced);
        const std::int64_t deleted = books::payInvoice(
            c, sale, {QStringLiteral("in"), 80000, day(2025, 6, 1), QStringLiteral("upi"), a});
        c.execute(QStringLiteral("UPDATE payments SET deleted_at = 1 WHERE id = ?"), {deleted});
        const std::int64_t gone = addExpense(c, "expense", 90000, day(2025, 6, 1), "upi", a);
        c.execute(QStringLiteral("UPDATE expenses SET deleted_at = 1 WHERE id = ?"), {gone});
        // Texts of every kind of source, some from the reference, some from the notes.
        c.execute(QStringLiteral("UPDATE payments SET reference = 'R' || id WHERE id % 2 = 0"));
        // Together the two updates cover the four cases: payment 2 gets a reference, 3 gets notes,
        // 6 gets both and 1 gets neither. They run after the last payment is recorded, since an
        // update reaches just the rows that exist.
        c.execute(QStringLiteral("UPDATE payments SET notes = 'N' || id WHERE id % 3 = 0"));
        QStringList narrow;
        for (const MoneyAccountsDao::LinesPart &part : MoneyAccountsDao::accountLinesSql())
            narrow += queryPlan(c, part.sql);
        return std::pair{
            QStringList{cash, a, b},
            std::pair{queryPlan(c, MoneyAccountsDao::accountLedgerBetweenSql()), narrow}};
    });
    // Each part through an index of its account or of its dates; only the few accounts are
    // read whole, for the default one.
    EXPECT_EQ(fullScans(plan.first), QStringList(QStringLiteral("SCAN money_accounts")))
        << plan.first.join(u'\n').toStdString();
    // The narrow read takes the payments from their indexes alone, in the statement's order.
    const QStringList &narrow = plan.second;
    EXPECT_EQ(fullScans(narrow), QStringList(QStringLiteral("SCAN money_accounts")));
    // A covering index holds the columns the query needs, so SQLite does not visit the payment
    // rows. The two matches are the two ways a payment reaches an account: recorded on it, or
    // cleared into it. A column added to the narrow read but not to the index would break this.
    EXPECT_EQ(narrow.filter(QStringLiteral("COVERING INDEX perf_payments")).size(), 2)
        << narrow.join(u'\n').toStdString();
    // A temporary B-tree is how SQLite sorts when no index supplies the order, so none may appear
    // for the payments.
    EXPECT_TRUE(
        narrow.filter(QStringLiteral("TEMP B-TREE")).filter(QStringLiteral("p ")).isEmpty());

    CashBankRepository repository(t.db());
    struct Period
    {
        const char *what;
        // Start inclusive, end exclusive. For A the year opens at 50000 + 58200 (31 March) + 50000
        // (cheque cleared on 30 March) = 158200. Inside it come 60000 on 1 April and 58200 on 1
        // June, so it closes at 276400. The quiet month then has no rows and opens and closes at
        // that same 276400.
        std::int64_t from, to;
    } periods[] = {{"the year", from, to},
                   {"a day of many rows", day(2025, 6, 1), day(2025, 6, 2)},
                   {"from before every row", day(2020, 1, 1), day(2030, 1, 1)},
                   {"a quiet month", day(2025, 8, 1), day(2025, 9, 1)},
                   {"after every row", day(2027, 1, 1), day(2027, 2, 1)}};
    for (const QString &uuid : uuids) {
        const MoneyAccount account = *await(repository.getMoneyAccountByUuid(uuid));
        // The whole ledger is read once for an account and folded again for each period. It is the
        // reference, so the bounded loads must match it in rows, order and totals, not just in the
        // closing balance.
        const std::vector<AccountLedgerEntry> ledger =
            await(repository.getAccountLedgerEntries(uuid));
        for (const Period &period : periods) {
            SCOPED_TRACE(account.displayName.toStdString() + ", " + period.what);
            const AccountStatement whole =
                buildAccountStatement(period.from, account.openingBalancePaise, ledger, period.to);
            const AccountStatement bounded =
                await(repository.loadAccountStatement(uuid, period.from, period.to))->statement;
            EXPECT_EQ(bounded.opening, whole.opening);
            EXPECT_EQ(bounded.rows, whole.rows);
            EXPECT_EQ(bounded.totalIn, whole.totalIn);
            EXPECT_EQ(bounded.totalOut, whole.totalOut);
            EXPECT_EQ(bounded.closing, whole.closing);

            // The page's way: the rows narrow with the texts of the leading three, the rest
            // read four at a time, so that windows begin and end inside the day of many rows.
            const auto view =
                await(repository.loadAccountStatementView(uuid, period.from, period.to, 3));
            const std::vector<AccountStatementLine> &lines = view->statement->lines;
            std::vector<QString> texts = view->leading;
            // A period with fewer than three rows gives as many texts as it has lines, down to
            // none in the quiet month.
            ASSERT_EQ(texts.size(), std::min<std::size_t>(3, lines.size()));
            for (std::size_t at = texts.size(); at < lines.size(); at += 4) {
                // The end of a window is capped at the number of lines, so the last one may be
                // shorter and no iterator runs past the end.
                const auto window = await(repository.accountLineDescriptions(
                    {lines.begin() + std::ptrdiff_t(at),
                     lines.begin() + std::ptrdiff_t(std::min(at + 4, lines.size()))}));
                // Texts are matched to lines by position alone, so a window has to return one text
                // for each line it was given, in the same order. One missing text would shift all
                // the later ones.
                texts.insert(texts.end(), window.begin(), window.end());
            }
            std::vector<AccountStatementRow> windowed;
            for (std::size_t i = 0; i < lines.size(); ++i)
                windowed.push_back(accountStatementRow(lines[i], texts[i]));
            EXPECT_EQ(view->statement->opening, whole.opening);
            EXPECT_EQ(windowed, whole.rows);
            EXPECT_EQ(view->statement->totalIn, whole.totalIn);
            EXPECT_EQ(view->statement->totalOut, whole.totalOut);
            EXPECT_EQ(view->statement->closing, whole.closing);
        }
    }

    // Rows of one day: by kind, payments as recorded, the drawer's expenses the latest first.
    const auto rowsOfTheDay = [&](const QString &uuid) {
        const auto loaded =
            await(repository.loadAccountStatement(uuid, day(2025, 6, 1), day(2025, 6, 2)));
        QStringList kinds;
        for (const AccountStatementRow &row : loaded->statement.rows)
            kinds << row.kind + QLatin1Char(' ') + QString::number(row.in - row.out);
        return kinds;
    };
    EXPECT_EQ(rowsOfTheDay(uuids[1]),
              QStringList({"adjustment_add 1000", "adjustment_reduce -300", "transfer_out -2000",
                           "transfer_in 4000", "payment_in 7000", "payment_out -1100",
                           "payment_in 20000", "payment_in 30000", "income 800", "expense -1200"}));
    // The expense of 600 was recorded before the one of 650, so it comes last. The payment of 9
    // and the expense of 99 named no account and were not cash, so they are absent.
    EXPECT_EQ(rowsOfTheDay(uuids[0]), QStringList({"transfer_out -4000", "payment_in 500",
                                                   "expense -650", "expense -600"}));
}

// Deleting an account hides its balance but keeps its history. Gone would stand at 1000 - 300 =
// 700 yet reads as zero, while its ledger row remains and C keeps the 300 it received.
TEST(MoneyAccounts, DeletedAccountsReadAsZeroButTheirTransfersStillCountElsewhere)
{
    TestDatabase t;
    CashBankRepository repository(t.db());
    const MoneyAccount gone = await(repository.addBankAccount(bank(QStringLiteral("Gone"), 1000)));
    const MoneyAccount c = await(repository.addBankAccount(bank(QStringLiteral("C"))));
    await(repository.transferMoney(gone.uuid, c.uuid, 300, day(2024, 6, 1), std::nullopt));
    EXPECT_TRUE(await(repository.deleteMoneyAccount(gone.id)));
    // A second deletion reports false instead of throwing, unlike the edit below, which does throw
    // for a deleted account.
    EXPECT_FALSE(await(repository.deleteMoneyAccount(gone.id)));
    EXPECT_EQ(balanceOf(t, gone.uuid), 0);
    EXPECT_EQ(await(repository.accountBalanceBefore(gone.uuid, day(2030, 1, 1))), 0);
    EXPECT_EQ(await(repository.getAccountLedgerEntries(gone.uuid)).size(), 1u);
    EXPECT_EQ(balanceOf(t, c.uuid), 300);
    EXPECT_THROW(await(repository.editMoneyAccount(gone.id, bank(QStringLiteral("X")))),
                 InvalidStateError);

    const std::int64_t cashId = await(repository.getDefaultMoneyAccount())->id;
    // The text has no "argument: " prefix, so the refusal comes as a general user-facing error and
    // not as an invalid argument.
    EXPECT_EQ(refusalMoneyAccounts([&] { await(repository.deleteMoneyAccount(cashId)); }),
              QStringLiteral("The default Cash account cannot be deleted."));
}

// Several cases break more than one rule at once, and the message that comes back shows which
// check ran first. The order they pin down for a transfer is year lock, same account, amount, then
// missing or deleted account.
TEST(MoneyAccounts, DatedWritesMeetTheYearLockBeforeAnyOtherCheck)
{
    TestDatabase t;
    CashBankRepository repository(t.db());
    const MoneyAccount a = await(repository.addBankAccount(bank(QStringLiteral("A"))));
    const MoneyAccount gone = await(repository.addBankAccount(bank(QStringLiteral("Gone"))));
    await(repository.deleteMoneyAccount(gone.id));
    t.run([](Connection &c) { books::closeYear(c, QStringLiteral("2023-24")); });
    // Taken from the exception itself, so the test follows the wording if it changes.
    const QString closed = ClosedFinancialYearException(QStringLiteral("2023-24")).message();
    const std::int64_t open = day(2024, 6, 1);
    const std::int64_t shut = day(2023, 6, 1);
    struct Case
    {
        const char *what;
        // The write is held back as a function, so it starts inside the loop, under the trace that
        // names its case and within the handler that catches its refusal.
        std::function<QFuture<void>()> write;
        QString refusal;
    } cases[] = {
        {"adjustment in a closed year",
         [&] { return repository.adjustBalance(a.uuid, true, 0, shut, {}); }, closed},
        {"transfer in a closed year",
         [&] { return repository.transferMoney(a.uuid, a.uuid, 0, shut, {}); }, closed},
        {"adjustment of nothing",
         [&] { return repository.adjustBalance(a.uuid, true, 0, open, {}); },
         QStringLiteral("amountPaise: An adjustment amount must be positive")},
        {"adjustment of a deleted account",
         [&] { return repository.adjustBalance(gone.uuid, false, 5, open, {}); },
         QStringLiteral("Cannot adjust a missing or deleted account.")},
        {"transfer to itself",
         [&] { return repository.transferMoney(a.uuid, a.uuid, 0, open, {}); },
         QStringLiteral(": Cannot transfer to the same account.")},
        {"transfer of nothing",
         [&] { return repository.transferMoney(a.uuid, gone.uuid, -1, open, {}); },
         QStringLiteral("amountPaise: A transfer amount must be positive")},
        {"transfer to a deleted account",
         [&] { return repository.transferMoney(a.uuid, gone.uuid, 5, open, {}); },
         QStringLiteral("Cannot transfer to/from a missing or deleted account.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalMoneyAccounts([&] { await(c.write()); }), c.refusal);
    }
    // No refused write may leave a row behind, not even one half of a transfer.
    EXPECT_EQ(t.run([](Connection &c) {
        return books::count(c, QStringLiteral("SELECT COUNT(*) FROM account_transactions"));
    }),
              0);
}

TEST(MoneyAccounts, LastAccountForAMethodSkipsDeletedAccounts)
{
    TestDatabase t;
    const auto [first, second, latest, fallback, plan] = t.run([](Connection &c) {
        const QString a = books::addBank(c, QStringLiteral("A"));
        const QString b = books::addBank(c, QStringLiteral("B"));
        const std::int64_t party = books::addParty(c, QStringLiteral("Asha"));
        books::payOnAccount(c, party,
                            {QStringLiteral("in"), 1, day(2024, 6, 1), QStringLiteral("upi"), a});
        books::payOnAccount(c, party,
                            {QStringLiteral("in"), 1, day(2024, 6, 1), QStringLiteral("upi"), b});
        MoneyAccountsDao dao(c);
        // Both payments have the same day and method, so the date cannot decide. The one recorded
        // later wins, which is B.
        const auto tie = dao.lastAccountForMethod(QStringLiteral("upi"));
        // Deleting B's account leaves its payment in place, so the lookup has to step past that
        // payment and go on to A's.
        c.execute(QStringLiteral("UPDATE money_accounts SET deleted_at = 1 WHERE uuid = ?"), {b});
        return std::tuple{a, b, tie, dao.lastAccountForMethod(QStringLiteral("upi")),
                          queryPlan(c, MoneyAccountsDao::lastAccountForMethodSql())};
    });
    EXPECT_EQ(latest->uuid, second);
    EXPECT_EQ(fallback->uuid, first);
    // Read backwards from the end of the method's payments, not sorted out of all of them.
    EXPECT_TRUE(plan.join(u'\n').contains(QLatin1StringView("perf_payments_method_latest")))
        << plan.join(u'\n').toStdString();
    EXPECT_FALSE(plan.join(u'\n').contains(QLatin1StringView("TEMP B-TREE")));
}

// Text that is empty, not a number, not finite or too large reads as zero: 1e30 rupees would be
// 1e32 paise, far beyond 64 bits. Commas are ignored wherever the Indian grouping puts them, and a
// minus sign is kept. Half a paisa rounds away from zero, so 0.005 becomes 1 and -0.005 becomes
// -1.
TEST(MoneyInput, RupeesAndBranchCodes)
{
    struct Case
    {
        const char *text;
        std::int64_t paise;
    } amounts[] = {{"1,25,000.50", 12500050},
                   {"  12 ", 1200},
                   {"", 0},
                   {"abc", 0},
                   {"-5", -500},
                   {"0.005", 1},
                   {"-0.005", -1},
                   {"inf", 0},
                   {"nan", 0},
                   {"1e30", 0}};
    for (const Case &c : amounts) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRupeesOrZero(QString::fromUtf8(c.text)), c.paise);
    }
    EXPECT_TRUE(isValidIfsc(QStringLiteral("HDFC0001234")));
    EXPECT_TRUE(isValidIfsc(QStringLiteral("hdfc0001234")));
    // The fifth character must be a zero. The code after this one has it but is ten characters
    // long instead of eleven.
    EXPECT_FALSE(isValidIfsc(QStringLiteral("HDFC1001234")));
    EXPECT_FALSE(isValidIfsc(QStringLiteral("HDFC000123")));
}
