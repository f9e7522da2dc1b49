/*
 * Computes account balances, ledgers and statements from payments, expenses and account
 * transactions, and records adjustments and transfers. A balance is the opening balance plus
 * signed sums in paise; the current one reads sums kept in a table, while one before an instant
 * adds up the rows themselves. Shared SQL fragments decide which rows move an account and with
 * what sign, so a change to a fragment reaches the ledger and the statements together. Statements
 * start from the balance before their first instant and then list the rows from that instant on.
 */
#include "money/money_accounts_dao.h"

#include "database/change_set_writer.h"
#include "database/result_shape.h"
#include "database/sql_cursor.h"
#include "database/table_ops.h"
#include "shared/invalid_argument_error.h"
#include "shared/user_facing_error.h"

#include <QHash>

#include <algorithm>

namespace tarsin {

namespace {

// The payments that move an account's money (over alias p, the account uuid as ?1), live and
// of one of two kinds that no payment is both of: a non-cheque payment recorded on it, or a
// cleared cheque deposited into it (on the account it was recorded on when no deposit account
// was named). Open, unset and bounced cheques and payments without an account move no account.
QString recordedOnAccount()
{
    return QStringLiteral("p.method <> 'cheque' AND p.account_uuid = ?1");
}

QString clearedIntoAccount()
{
    return QStringLiteral("p.method = 'cheque' AND p.cheque_status = 'cleared' "
                          "AND COALESCE(p.cheque_deposit_account_uuid, p.account_uuid) = ?1");
}

// When a payment moved the money: a cleared cheque on clearing, anything else on its date.
QString paymentMoveDate()
{
    // A cleared cheque without a clearing date falls back to its payment date, so it still has a
    // place in the ledger.
    return QStringLiteral("COALESCE(p.cleared_at, p.payment_date)");
}

// The expenses and other income that move an account's money (over alias e, the account
// uuid as ?1): those recorded on it, and those paid in cash without an account, which are
// the drawer's, that is the default Cash account's.
QString expenseOnAccount()
{
    // The numbered ?1 is bound once and used in both places. If no live default account exists,
    // the subquery gives NULL, the comparison is not true, and cash expenses without an account
    // count on no account.
    return QStringLiteral("e.deleted_at IS NULL AND (e.account_uuid = ?1 OR "
                          "(e.account_uuid IS NULL AND e.payment_method = 'cash' AND ?1 = "
                          "(SELECT uuid FROM money_accounts WHERE is_default = 1 "
                          "AND deleted_at IS NULL ORDER BY id LIMIT 1)))");
}

QString signedExpense()
{
    // Amounts are stored without direction: an expense of 50000 paise counts as -50000, other
    // income of the same size as 50000.
    return QStringLiteral("CASE WHEN e.kind = 'other_income' THEN e.amount_paise "
                          "ELSE -e.amount_paise END");
}

QString signedPayment()
{
    // Any direction other than 'out' adds to the account.
    return QStringLiteral("CASE WHEN p.direction = 'out' THEN -p.amount_paise "
                          "ELSE p.amount_paise END");
}

// One sum per kind, so that each reads only its own rows through an index: one sum over the
// two kinds joined by OR reads every payment of the shop.
QString paymentsSumSql(const QString &dateTest)
{
    // SUM over no rows is NULL, and NULL plus a number is NULL, so COALESCE keeps one empty kind
    // from wiping out the other's sum. The date test is appended directly after the condition and
    // therefore has to begin with " AND ".
    const auto sumOf = [&dateTest](const QString &kind) -> QString {
        return QStringLiteral("(SELECT COALESCE(SUM(") + signedPayment() +
               QStringLiteral("), 0) FROM payments p WHERE p.deleted_at IS NULL AND ") + kind +
               dateTest + QLatin1Char(')');
    };
    return QStringLiteral("SELECT ") + sumOf(recordedOnAccount()) + QStringLiteral(" + ") +
           sumOf(clearedIntoAccount());
}

// The ledger's rows (kind, date, description, signed amount), newest first, each part
// read through its own index; `dateTest` (with %1 for a part's date) bounds every part. Rows
// of one date keep one order: by part (adjustments, transfers out, transfers in, payments,
// expenses and income), payments as they were recorded and expenses the latest first, as
// the ledger has always listed them.
QString ledgerSql(const QString &dateTest)
{
    // Puts the part's own date expression in place of each %1: " AND %1 >= ?2 AND %1 < ?3" becomes
    // " AND txn_date >= ?2 AND txn_date < ?3". An empty test is returned as it is, since arg()
    // would warn about a missing place marker.
    const auto dated = [&dateTest](const QString &date) {
        return dateTest.isEmpty() ? QString() : dateTest.arg(date);
    };
    // The common start of the two payment parts. It ends in "AND " so that either kind's condition
    // can follow. Both kinds carry part number 4, so cheques and other payments of one date are
    // ordered together by id.
    const QString payment =
        QStringLiteral("SELECT CASE WHEN p.direction = 'out' THEN 'payment_out' "
                       "ELSE 'payment_in' END, ") +
        paymentMoveDate() + QStringLiteral(", COALESCE(p.reference, p.notes, ''), ") +
        signedPayment() +
        QStringLiteral(", 4, p.id FROM payments p WHERE p.deleted_at IS NULL AND ");
    // The first SELECT names the columns for the whole union, so its aliases have to match
    // ledgerEntryShape; part and seq serve only the ordering. A transfer is one stored row read by
    // two parts, negative for the account it leaves and positive for the one it reaches. Expenses
    // use -e.id as seq: ids 7 and 9 on one date give -7 and -9, so 9 is listed first.
    return QStringLiteral(
               "SELECT txn_type AS kind, txn_date AS date, COALESCE(reason, '') AS description, "
               "CASE txn_type WHEN 'adjustment_add' THEN amount_paise ELSE -amount_paise END "
               "AS amount, 1 AS part, id AS seq FROM account_transactions "
               "WHERE deleted_at IS NULL AND account_uuid = ?1 "
               "AND txn_type IN ('adjustment_add', 'adjustment_reduce')") +
           dated(QStringLiteral("txn_date")) +
           QStringLiteral(" UNION ALL SELECT 'transfer_out', txn_date, COALESCE(reason, ''), "
                          "-amount_paise, 2, id FROM account_transactions "
                          "WHERE deleted_at IS NULL AND account_uuid = ?1 "
                          "AND txn_type = 'transfer'") +
           dated(QStringLiteral("txn_date")) +
           QStringLiteral(" UNION ALL SELECT 'transfer_in', txn_date, COALESCE(reason, ''), "
                          "amount_paise, 3, id FROM account_transactions "
                          "WHERE deleted_at IS NULL AND counter_account_uuid = ?1 "
                          "AND txn_type = 'transfer'") +
           dated(QStringLiteral("txn_date")) + QStringLiteral(" UNION ALL ") + payment +
           recordedOnAccount() + dated(paymentMoveDate()) + QStringLiteral(" UNION ALL ") +
           payment + clearedIntoAccount() + dated(paymentMoveDate()) +
           QStringLiteral(" UNION ALL SELECT CASE WHEN e.kind = 'other_income' THEN 'income' "
                          "ELSE 'expense' END, e.expense_date, "
                          "COALESCE(e.notes, e.bill_number, ''), ") +
           signedExpense() + QStringLiteral(", 5, -e.id FROM expenses e WHERE ") +
           expenseOnAccount() + dated(QStringLiteral("e.expense_date")) +
           QStringLiteral(" ORDER BY date DESC, part, seq");
}

// The parts of a statement's narrow read, each in the order of its date and seq.
std::vector<MoneyAccountsDao::LinesPart> linesParts()
{
    // %1 is the date expression and %2 the seq of a part. The lower bound is included and the
    // upper one is not, matching the "before" balances, which stop short of their instant.
    const QString inPeriod = QStringLiteral(" AND %1 >= ?2 AND %1 < ?3 ORDER BY %1, %2");
    const QString transactions = QStringLiteral("FROM account_transactions WHERE deleted_at IS "
                                                "NULL AND ");
    // Every part selects date, seq, kind code and signed amount in this order, because
    // accountStatementLines reads them by position. The codes are 0 and 1 for adjustments up and
    // down, 2 and 3 for transfers out and in, 4 and 5 for payments out and in, 6 for an expense
    // and 7 for income.
    const QString payment = QStringLiteral("SELECT ") + paymentMoveDate() +
                            QStringLiteral(", p.id, CASE WHEN p.direction = 'out' THEN 4 ELSE 5 "
                                           "END, ") +
                            signedPayment() +
                            QStringLiteral(" FROM payments p WHERE p.deleted_at IS NULL AND ");
    const QString paymentPeriod = inPeriod.arg(paymentMoveDate(), QStringLiteral("p.id"));
    const QString txnPeriod = inPeriod.arg(QStringLiteral("txn_date"), QStringLiteral("id"));
    // The leading number is the part used to break ties and to find the table for a line's text;
    // it is 4 for both kinds of payment. Each query must return its rows sorted as comesBefore
    // sorts them, or the merge in accountStatementLines gives a wrong order. For expenses, "e.id
    // DESC" is the same as ascending -e.id.
    return {
        {1, QStringLiteral("SELECT txn_date, id, CASE txn_type WHEN 'adjustment_add' THEN 0 "
                           "ELSE 1 END, CASE txn_type WHEN 'adjustment_add' THEN amount_paise "
                           "ELSE -amount_paise END ") +
                transactions +
                QStringLiteral("account_uuid = ?1 AND txn_type IN ('adjustment_add', "
                               "'adjustment_reduce')") +
                txnPeriod},
        {2, QStringLiteral("SELECT txn_date, id, 2, -amount_paise ") + transactions +
                QStringLiteral("account_uuid = ?1 AND txn_type = 'transfer'") + txnPeriod},
        {3, QStringLiteral("SELECT txn_date, id, 3, amount_paise ") + transactions +
                QStringLiteral("counter_account_uuid = ?1 AND txn_type = 'transfer'") + txnPeriod},
        {4, payment + recordedOnAccount() + paymentPeriod},
        {4, payment + clearedIntoAccount() + paymentPeriod},
        {5, QStringLiteral("SELECT e.expense_date, -e.id, CASE WHEN e.kind = 'other_income' "
                           "THEN 7 ELSE 6 END, ") +
                signedExpense() + QStringLiteral(" FROM expenses e WHERE ") + expenseOnAccount() +
                QStringLiteral(" AND e.expense_date >= ?2 AND e.expense_date < ?3 "
                               "ORDER BY e.expense_date, e.id DESC")},
    };
}

// Oldest first, the reverse of the ledger's date order, but with the same tie order within a date.
// For two payments of one date, a cheque with id 10 comes before a cash payment with id 12,
// although separate queries read them.
bool comesBefore(const AccountStatementLine &a, const AccountStatementLine &b)
{
    if (a.date != b.date)
        return a.date < b.date;
    if (a.part != b.part)
        return a.part < b.part;
    return a.seq < b.seq;
}

// The names are those of the aliases in ledgerSql's first SELECT; renaming one means renaming the
// other.
const ColumnInfo ledgerEntryColumns[] = {
    resultShape::column<&AccountLedgerEntry::kind>("kind"),
    resultShape::column<&AccountLedgerEntry::date>("date"),
    resultShape::column<&AccountLedgerEntry::description>("description"),
    resultShape::column<&AccountLedgerEntry::amount>("amount"),
};
const TableInfo ledgerEntryShape{
    "account_ledger", "AccountLedgerEntry", nullptr, ledgerEntryColumns, {}};

} // namespace

std::vector<MoneyAccount> MoneyAccountsDao::getMoneyAccounts()
{
    // The comparison kind <> 'cash' gives 0 for cash accounts and 1 for the rest, so cash accounts
    // come first, each group by display name.
    return connection().select<MoneyAccountsTable>(
        QStringLiteral("SELECT * FROM money_accounts WHERE deleted_at IS NULL "
                       "ORDER BY kind <> 'cash', display_name"));
}

std::optional<MoneyAccount> MoneyAccountsDao::getMoneyAccountByUuid(const QString &uuid)
{
    return selectOne<MoneyAccountsTable>(
        connection(),
        QStringLiteral("SELECT * FROM money_accounts WHERE uuid = ? AND deleted_at IS NULL"),
        {uuid});
}

std::optional<MoneyAccount> MoneyAccountsDao::getMoneyAccountById(std::int64_t id)
{
    return fetchLive<MoneyAccountsTable>(connection(), id);
}

std::optional<MoneyAccount> MoneyAccountsDao::getDefaultMoneyAccount()
{
    return selectOne<MoneyAccountsTable>(
        connection(),
        QStringLiteral("SELECT * FROM money_accounts WHERE is_default = 1 AND deleted_at IS NULL "
                       "LIMIT 1"));
}

const QString &MoneyAccountsDao::lastAccountForMethodSql()
{
    // The join drops payments whose account is deleted, so the result falls back to the latest
    // payment on an account that is still live. For payments of the same date the higher id wins.
    static const QString sql = QStringLiteral(
        "SELECT a.uuid FROM payments p JOIN money_accounts a "
        "ON a.uuid = p.account_uuid AND a.deleted_at IS NULL "
        "WHERE p.deleted_at IS NULL AND p.method = ?1 AND p.account_uuid IS NOT NULL "
        "ORDER BY p.payment_date DESC, p.id DESC LIMIT 1");
    return sql;
}

std::optional<MoneyAccount> MoneyAccountsDao::lastAccountForMethod(const QString &method)
{
    const auto row = connection().queryOne(lastAccountForMethodSql(), {method});
    if (!row)
        return std::nullopt;
    // The first query yields only the uuid; the full account row is read here.
    return getMoneyAccountByUuid(row->text("uuid"));
}

// With 30000 kept for an account and 5000 kept under '', the result is 35000 if the account is the
// first live default and 30000 otherwise. An account without a kept row starts from 0.
const QString &MoneyAccountsDao::accountMovesNowSql()
{
    // The balance now: dates play no part, and future-dated rows count. The sums are kept
    // with every write (kept_account_balances); the drawer's cash expenses and income, kept
    // under '', belong to the first live default account (?2 whether it is a default, ?3 its
    // id).
    static const QString sql = QStringLiteral(
        "SELECT COALESCE((SELECT balance_paise FROM kept_account_balances WHERE account_uuid = "
        "?1), 0) + CASE WHEN ?2 AND NOT EXISTS (SELECT 1 FROM money_accounts WHERE id < ?3 AND "
        "is_default = 1 AND deleted_at IS NULL) THEN COALESCE((SELECT balance_paise FROM "
        "kept_account_balances WHERE account_uuid = ''), 0) ELSE 0 END");
    return sql;
}

const QString &MoneyAccountsDao::accountPaymentsBeforeSql()
{
    // The test is strict: a payment dated exactly at ?2 belongs to the period that starts there,
    // not to the balance before it.
    static const QString sql =
        paymentsSumSql(QStringLiteral(" AND ") + paymentMoveDate() + QStringLiteral(" < ?2"));
    return sql;
}

const QString &MoneyAccountsDao::accountTransactionsBeforeSql()
{
    // Two CASEs are added for each transaction because an account can be on either side. A
    // transfer of 2000 from A to B counts as -2000 when ?1 is A and as 2000 when it is B. The
    // inner ELSE 0 branches keep the addition from becoming NULL. A NULL ?2 lifts the date bound.
    static const QString sql =
        QStringLiteral(
            "SELECT (SELECT COALESCE(SUM(CASE WHEN account_uuid = ?1 THEN CASE txn_type "
            "WHEN 'adjustment_add' THEN amount_paise WHEN 'adjustment_reduce' THEN -amount_paise "
            "WHEN 'transfer' THEN -amount_paise ELSE 0 END ELSE 0 END "
            "+ CASE WHEN counter_account_uuid = ?1 AND txn_type = 'transfer' THEN amount_paise "
            "ELSE 0 END), 0) FROM account_transactions WHERE deleted_at IS NULL "
            "AND (account_uuid = ?1 OR counter_account_uuid = ?1) "
            "AND (?2 IS NULL OR txn_date < ?2)) + (SELECT COALESCE(SUM(") +
        signedExpense() + QStringLiteral("), 0) FROM expenses e WHERE ") + expenseOnAccount() +
        QStringLiteral(" AND (?2 IS NULL OR e.expense_date < ?2))");
    return sql;
}

// Returns partial sums, not balances: one account can appear in several rows, which the reader has
// to add up, and opening balances are not included. The account can be NULL, for instance for cash
// expenses when no live default account exists.
const QString &MoneyAccountsDao::accountBalancesBeforeSql()
{
    // Each part grouped by the account it counts on, read in that order from its index, so
    // nothing is sorted; the expenses, which no index orders by account, come one row each. The
    // cheques of a part of their own, as in one balance: a payment is never both kinds.
    static const QString sql =
        QStringLiteral("SELECT p.account_uuid AS account_uuid, SUM(") + signedPayment() +
        QStringLiteral(
            ") AS amount FROM payments p WHERE p.method <> 'cheque' AND p.account_uuid IS NOT "
            "NULL AND p.deleted_at IS NULL AND ") +
        paymentMoveDate() +
        QStringLiteral(" < ?1 GROUP BY p.account_uuid "
                       "UNION ALL SELECT COALESCE(p.cheque_deposit_account_uuid, p.account_uuid), "
                       "SUM(") +
        signedPayment() +
        QStringLiteral(") FROM payments p WHERE p.method = 'cheque' AND p.cheque_status = "
                       "'cleared' AND p.deleted_at IS NULL AND ") +
        paymentMoveDate() +
        QStringLiteral(" < ?1 GROUP BY COALESCE(p.cheque_deposit_account_uuid, p.account_uuid) "
                       "UNION ALL SELECT account_uuid, SUM(CASE txn_type "
                       "WHEN 'adjustment_add' THEN amount_paise "
                       "WHEN 'adjustment_reduce' THEN -amount_paise "
                       "WHEN 'transfer' THEN -amount_paise ELSE 0 END) FROM account_transactions "
                       "WHERE deleted_at IS NULL AND txn_date < ?1 GROUP BY account_uuid "
                       "UNION ALL SELECT counter_account_uuid, SUM(amount_paise) "
                       "FROM account_transactions WHERE txn_type = 'transfer' "
                       "AND counter_account_uuid IS NOT NULL AND deleted_at IS NULL "
                       "AND txn_date < ?1 GROUP BY counter_account_uuid "
                       "UNION ALL SELECT COALESCE(e.account_uuid, (SELECT uuid FROM "
                       "money_accounts WHERE is_default = 1 AND deleted_at IS NULL "
                       "ORDER BY id LIMIT 1)), ") +
        signedExpense() +
        QStringLiteral(" FROM expenses e WHERE e.deleted_at IS NULL "
                       "AND (e.account_uuid IS NOT NULL OR e.payment_method = 'cash') "
                       "AND e.expense_date < ?1");
    return sql;
}

std::vector<AccountWithBalance>
MoneyAccountsDao::getAccountsWithBalancesBefore(std::int64_t instantMillis)
{
    // Collects the partial sums by account in one pass, so that listing many accounts does not
    // take separate queries for each.
    QHash<QString, std::int64_t> sums;
    for (const SqlRow &row : connection().query(accountBalancesBeforeSql(), {instantMillis})) {
        // Rows without an account are left out, as they belong to no balance.
        if (const auto uuid = row.optText("account_uuid"))
            sums[*uuid] += row.optInt("amount").value_or(0);
    }
    std::vector<AccountWithBalance> list;
    for (MoneyAccount &account : getMoneyAccounts()) {
        // Computed before the account is moved into the list, since both terms read from it. An
        // account without any rows gets 0 from value() and so keeps its opening balance.
        const std::int64_t amount = account.openingBalancePaise + sums.value(account.uuid);
        list.push_back({std::move(account), amount});
    }
    return list;
}

// Without an instant this is the balance now, from the kept sums; with one, it is the balance from
// rows dated earlier than the instant. Both start from the opening balance, which has no date and
// so counts for any instant.
std::int64_t MoneyAccountsDao::balance(const MoneyAccount &account,
                                       std::optional<std::int64_t> before)
{
    if (!before) {
        // std::get throws if the value is not an integer, which is why the balance statements wrap
        // their sums in COALESCE(..., 0). The bound values follow ?1 to ?3: uuid, default flag and
        // id.
        return account.openingBalancePaise +
               std::get<std::int64_t>(connection().queryValue(
                   accountMovesNowSql(), {account.uuid, account.isDefault, account.id}));
    }
    const SqlValue payments =
        connection().queryValue(accountPaymentsBeforeSql(), {account.uuid, *before});
    const SqlValue transactions =
        connection().queryValue(accountTransactionsBeforeSql(), {account.uuid, *before});
    return account.openingBalancePaise + std::get<std::int64_t>(payments) +
           std::get<std::int64_t>(transactions);
}

// A missing or deleted account gives 0, which a caller cannot tell from an empty account.
std::int64_t MoneyAccountsDao::accountCurrentBalance(const QString &uuid)
{
    const auto account = getMoneyAccountByUuid(uuid);
    return account ? balance(*account, std::nullopt) : 0;
}

std::int64_t MoneyAccountsDao::accountBalanceBefore(const QString &uuid, std::int64_t instantMillis)
{
    const auto account = getMoneyAccountByUuid(uuid);
    return account ? balance(*account, instantMillis) : 0;
}

// Reads one balance for each live account of the kind, so the cost grows with the number of
// accounts. A kind without accounts totals 0.
std::int64_t MoneyAccountsDao::totalBalanceOfKind(const QString &kind)
{
    std::int64_t total = 0;
    for (const MoneyAccount &account : getMoneyAccounts()) {
        if (account.kind == kind)
            total += balance(account, std::nullopt);
    }
    return total;
}

std::vector<AccountWithBalance> MoneyAccountsDao::getAccountsWithBalances()
{
    std::vector<AccountWithBalance> list;
    for (MoneyAccount &account : getMoneyAccounts()) {
        // Taken before the move below, because balance() needs the account's uuid, flag and id.
        const std::int64_t amount = balance(account, std::nullopt);
        list.push_back({std::move(account), amount});
    }
    return list;
}

// Accounts of any other kind would be in neither total.
CashBankTotals MoneyAccountsDao::cashBankTotals()
{
    return {totalBalanceOfKind(QStringLiteral("cash")), totalBalanceOfKind(QStringLiteral("bank"))};
}

const QString &MoneyAccountsDao::accountLedgerSql()
{
    static const QString sql = ledgerSql(QString());
    return sql;
}

const QString &MoneyAccountsDao::accountLedgerBetweenSql()
{
    // Binds ?1 to the account, ?2 to the first instant and ?3 to the instant after the period.
    static const QString sql = ledgerSql(QStringLiteral(" AND %1 >= ?2 AND %1 < ?3"));
    return sql;
}

std::vector<AccountLedgerEntry>
MoneyAccountsDao::getAccountLedgerEntries(const QString &accountUuid)
{
    return resultShape::read<AccountLedgerEntry>(connection(), accountLedgerSql(), {accountUuid},
                                                 ledgerEntryShape);
}

AccountStatement MoneyAccountsDao::accountStatement(const MoneyAccount &account, std::int64_t from,
                                                    std::int64_t toExclusive)
{
    const std::vector<AccountLedgerEntry> entries =
        resultShape::read<AccountLedgerEntry>(connection(), accountLedgerBetweenSql(),
                                              {account.uuid, from, toExclusive}, ledgerEntryShape);
    // The opening balance stops right where the entries begin, so no row is counted twice or lost:
    // with from = 1000, a row dated 999 is in the opening balance and one dated 1000 is an entry.
    // The entries arrive newest first.
    return buildAccountStatement(from, balance(account, from), entries, toExclusive);
}

const std::vector<MoneyAccountsDao::LinesPart> &MoneyAccountsDao::accountLinesSql()
{
    static const std::vector<LinesPart> parts = linesParts();
    return parts;
}

// The ids come as one JSON array in ?1, so the statement's text stays the same for any number of
// lines. Expense lines carry the negated id as seq, so it is negated once to find the row and once
// more in the result: seq -7 reads expense 7 and returns -7. Parts 1 to 3 share the transactions
// statement.
const QString &MoneyAccountsDao::accountLineTextSql(std::uint8_t part)
{
    static const QString transactions =
        QStringLiteral("SELECT id, COALESCE(reason, '') FROM account_transactions "
                       "WHERE id IN (SELECT value FROM json_each(?1))");
    static const QString payments =
        QStringLiteral("SELECT id, COALESCE(reference, notes, '') FROM payments "
                       "WHERE id IN (SELECT value FROM json_each(?1))");
    static const QString expenses =
        QStringLiteral("SELECT -id, COALESCE(notes, bill_number, '') FROM expenses "
                       "WHERE id IN (SELECT -value FROM json_each(?1))");
    return part == 4 ? payments : (part == 5 ? expenses : transactions);
}

// Yields the period's lines without descriptions, which accountLineDescriptions can read later for
// just the lines that need them.
AccountStatementLines MoneyAccountsDao::accountStatementLines(const MoneyAccount &account,
                                                              std::int64_t from,
                                                              std::int64_t toExclusive)
{
    AccountStatementLines statement;
    statement.opening = balance(account, from);
    std::vector<AccountStatementLine> &lines = statement.lines;
    for (const LinesPart &part : accountLinesSql()) {
        // Kept as an offset rather than an iterator, because push_back can reallocate the vector
        // and would leave an iterator dangling. On the first pass it is 0, and the merge has
        // nothing on its left side.
        const auto begin = std::ptrdiff_t(lines.size());
        connection().eachRow(
            part.sql, {account.uuid, from, toExclusive}, [&lines, &part](const SqlCursor &row) {
                // The query's columns are date, seq, kind code and signed amount, and are
                // rearranged here to the order of the line's fields.
                lines.push_back({row.intAt(0), row.intAt(3), 0, row.intAt(1), part.part,
                                 static_cast<std::uint8_t>(row.intAt(2))});
            });
        // Each part comes in its own order; merged, they are the statement's.
        std::inplace_merge(lines.begin(), lines.begin() + begin, lines.end(), comesBefore);
    }
    // Runs after the last merge, because only then are the lines in their final order.
    foldAccountStatementLines(statement);
    return statement;
}

// The result has one text for each given line, at the same index. A line whose row is not found
// keeps an empty text.
std::vector<QString>
MoneyAccountsDao::accountLineDescriptions(std::span<const AccountStatementLine> lines)
{
    std::vector<QString> texts(lines.size());
    // One query for each table at most. The tables are handled separately because their ids
    // overlap: transaction 7 and payment 7 are different rows.
    for (const std::uint8_t table : {1, 4, 5}) {
        // Parts 1 to 3 are all transactions, read by one statement.
        const auto inTable = [table](std::uint8_t part) {
            return table == 1 ? part <= 3 : part == table;
        };
        // Maps a seq to the positions that want its text. Lines with seq 12, 15 and 12 give 12 the
        // positions 0 and 2, 15 the position 1, and the id list "12,15".
        QHash<std::int64_t, std::vector<std::size_t>> wanted;
        QString ids;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!inTable(lines[i].part))
                continue;
            // The lookup inserts an empty list for a new seq, so an empty list marks the first
            // sighting and each id is written once.
            std::vector<std::size_t> &at = wanted[lines[i].seq];
            if (at.empty())
                ids += (ids.isEmpty() ? QString() : QStringLiteral(",")) +
                       QString::number(lines[i].seq);
            at.push_back(i);
        }
        // Without lines from this table there is nothing to ask for.
        if (wanted.isEmpty())
            continue;
        connection().eachRow(accountLineTextSql(table),
                             {QString(QLatin1Char('[') + ids + QLatin1Char(']'))},
                             [&](const SqlCursor &row) {
                                 const QString text = row.textAt(1);
                                 // Column 0 is the seq under which the positions were stored,
                                 // including the minus sign for expenses. One row can fill several
                                 // texts.
                                 for (const std::size_t i : wanted.value(row.intAt(0)))
                                     texts[i] = text;
                             });
    }
    return texts;
}

std::int64_t MoneyAccountsDao::insertMoneyAccount(const MoneyAccountsCompanion &changes)
{
    return insert(connection(), changes);
}

bool MoneyAccountsDao::updateMoneyAccount(std::int64_t id, const MoneyAccountsCompanion &changes)
{
    return updateLive(connection(), id, changes);
}

bool MoneyAccountsDao::softDeleteMoneyAccount(std::int64_t id)
{
    // Only live accounts are found, so deleting an account a second time returns false rather than
    // throwing.
    const auto account = getMoneyAccountById(id);
    if (!account)
        return false;
    // Cash expenses without an account count on the live default account; with none left, they
    // would drop out of the balances.
    if (account->isDefault)
        throw InvalidStateError(QStringLiteral("The default Cash account cannot be deleted."));
    return softDelete(connection(), MoneyAccountsTable::info(), id);
}

void MoneyAccountsDao::adjustAccountBalance(const QString &accountUuid, bool add,
                                            std::int64_t amountPaise, std::int64_t dateMillis,
                                            const std::optional<QString> &reason)
{
    // The stored amount is positive and the type carries the direction, so a negative amount would
    // turn an addition into a reduction.
    if (amountPaise <= 0) {
        throw InvalidArgumentError(QStringLiteral("amountPaise"), QString::number(amountPaise),
                                   QStringLiteral("An adjustment amount must be positive"));
    }
    // The account check and the insert share one transaction, so the account cannot be deleted
    // between them.
    connection().transaction([&] {
        if (!getMoneyAccountByUuid(accountUuid))
            throw InvalidStateError(QStringLiteral("Cannot adjust a missing or deleted account."));
        AccountTransactionsCompanion row;
        row.txnType = add ? QStringLiteral("adjustment_add") : QStringLiteral("adjustment_reduce");
        row.accountUuid = accountUuid;
        // An adjustment touches a single account, so the other side is set to null explicitly.
        row.counterAccountUuid = std::optional<QString>();
        row.amountPaise = amountPaise;
        row.txnDate = dateMillis;
        row.reason = reason;
        insert(connection(), row);
    });
}

void MoneyAccountsDao::transferBetweenAccounts(const QString &fromUuid, const QString &toUuid,
                                               std::int64_t amountPaise, std::int64_t dateMillis,
                                               const std::optional<QString> &note)
{
    // Such a row would match both transfer parts, listing two lines that cancel each other out.
    if (fromUuid == toUuid) {
        throw InvalidArgumentError(QString(), toUuid,
                                   QStringLiteral("Cannot transfer to the same account."));
    }
    if (amountPaise <= 0) {
        throw InvalidArgumentError(QStringLiteral("amountPaise"), QString::number(amountPaise),
                                   QStringLiteral("A transfer amount must be positive"));
    }
    connection().transaction([&] {
        // Both accounts have to be live, and the check shares the insert's transaction.
        if (!getMoneyAccountByUuid(fromUuid) || !getMoneyAccountByUuid(toUuid)) {
            throw InvalidStateError(
                QStringLiteral("Cannot transfer to/from a missing or deleted account."));
        }
        AccountTransactionsCompanion row;
        row.txnType = QStringLiteral("transfer");
        // One row records both sides, so the two balances cannot drift apart. The account in
        // accountUuid loses the amount and the one in counterAccountUuid gains it; swapping them
        // would reverse the transfer.
        row.accountUuid = fromUuid;
        row.counterAccountUuid = std::optional<QString>(toUuid);
        row.amountPaise = amountPaise;
        row.txnDate = dateMillis;
        row.reason = note;
        insert(connection(), row);
    });
}

} // namespace tarsin
