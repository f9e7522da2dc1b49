/*
 * Runs money-account reads and writes as database jobs and hands back their results as futures or
 * live queries. Each method wraps its arguments in a lambda that receives a connection, makes a
 * short-lived MoneyAccountsDao on it and returns what the DAO gives. Adding and editing go through
 * a transaction because they write a row and then read it back. The lambdas hold copies of their
 * arguments, since a job may run after the caller's own values are gone.
 */
#include "money/cash_bank_repository.h"

#include "database/app_database.h"
#include "safety/fy_lock_guard.h"
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"

#include <algorithm>

namespace tarsin {

namespace {

// Shared by adding and editing. It leaves the kind unset, so only addBankAccount decides it and an
// edit carries no change of kind.
MoneyAccountsCompanion accountChanges(const BankAccountInput &input)
{
    MoneyAccountsCompanion changes;
    // Only the display name passes through storedName, which is given the field's name as well;
    // the other values are taken as they come, so the caller must have tidied them.
    changes.displayName = storedName(input.displayName, QStringLiteral("Account name"));
    changes.bankName = input.bankName;
    changes.accountNumberLast4 = input.accountNumberLast4;
    changes.ifsc = input.ifsc;
    changes.upiId = input.upiId;
    changes.openingBalancePaise = input.openingBalancePaise;
    return changes;
}

} // namespace

// Keeps a pointer without owning the database, so the database must outlive the repository and the
// jobs it starts.
CashBankRepository::CashBankRepository(AppDatabase &db)
    : m_db(&db)
{
}

QFuture<MoneyAccount> CashBankRepository::addBankAccount(const BankAccountInput &input) const
{
    // Prepared in the caller before the transaction is queued, so the job carries finished values
    // and no reference to the input.
    MoneyAccountsCompanion changes = accountChanges(input);
    changes.kind = QStringLiteral("bank");
    return m_db->transaction([changes](Connection &c) {
        MoneyAccountsDao dao(c);
        // The insert yields the new id, and reading that row back in the same transaction returns
        // the account as stored, including columns not set here.
        return *dao.getMoneyAccountById(dao.insertMoneyAccount(changes));
    });
}

QFuture<MoneyAccount> CashBankRepository::editMoneyAccount(std::int64_t id,
                                                           const BankAccountInput &input) const
{
    // The changes are built while the lambda is created, so the input need not live until the job
    // runs.
    return m_db->transaction([id, changes = accountChanges(input)](Connection &c) {
        MoneyAccountsDao dao(c);
        dao.updateMoneyAccount(id, changes);
        // The read after the update serves twice: it fetches the account to return and shows
        // whether a live one has this id. When none does, the throw inside the transaction makes
        // the future fail instead of yielding an empty account.
        const auto account = dao.getMoneyAccountById(id);
        if (!account)
            throw InvalidStateError(QStringLiteral("This account was deleted or does not exist."));
        return *account;
    });
}

QFuture<void> CashBankRepository::adjustBalance(const QString &accountUuid, bool add,
                                                std::int64_t amountPaise, std::int64_t dateMillis,
                                                const std::optional<QString> &reason) const
{
    return m_db->run([=](Connection &c) {
        // Must come before the write: when the date falls in a locked year the check throws, and
        // the adjustment is never reached. Both steps share one job and one connection.
        FyLockGuard::assertDateOpen(c, dateMillis);
        MoneyAccountsDao(c).adjustAccountBalance(accountUuid, add, amountPaise, dateMillis, reason);
    });
}

QFuture<void> CashBankRepository::transferMoney(const QString &fromUuid, const QString &toUuid,
                                                std::int64_t amountPaise, std::int64_t dateMillis,
                                                const std::optional<QString> &note) const
{
    // Copying everything with [=] matters here because the uuids and the note arrive as references
    // that may be gone when the job runs.
    return m_db->run([=](Connection &c) {
        // One check covers both sides of the transfer, as they share a single date.
        FyLockGuard::assertDateOpen(c, dateMillis);
        MoneyAccountsDao(c).transferBetweenAccounts(fromUuid, toUuid, amountPaise, dateMillis,
                                                    note);
    });
}

QFuture<bool> CashBankRepository::deleteMoneyAccount(std::int64_t id) const
{
    // The answer is the DAO's own, passed on unchanged.
    return m_db->run(
        [id](Connection &c) { return MoneyAccountsDao(c).softDeleteMoneyAccount(id); });
}

QFuture<std::vector<MoneyAccount>> CashBankRepository::getMoneyAccounts() const
{
    return m_db->run([](Connection &c) { return MoneyAccountsDao(c).getMoneyAccounts(); });
}

QFuture<std::optional<MoneyAccount>>
CashBankRepository::getMoneyAccountByUuid(const QString &uuid) const
{
    return m_db->run(
        [uuid](Connection &c) { return MoneyAccountsDao(c).getMoneyAccountByUuid(uuid); });
}

QFuture<std::optional<MoneyAccount>> CashBankRepository::getDefaultMoneyAccount() const
{
    return m_db->run([](Connection &c) { return MoneyAccountsDao(c).getDefaultMoneyAccount(); });
}

QFuture<std::optional<MoneyAccount>>
CashBankRepository::lastAccountForMethod(const QString &method) const
{
    return m_db->run(
        [method](Connection &c) { return MoneyAccountsDao(c).lastAccountForMethod(method); });
}

QFuture<std::int64_t> CashBankRepository::accountBalanceBefore(const QString &uuid,
                                                               std::int64_t instant) const
{
    return m_db->run([uuid, instant](Connection &c) {
        return MoneyAccountsDao(c).accountBalanceBefore(uuid, instant);
    });
}

QFuture<std::vector<AccountLedgerEntry>>
CashBankRepository::getAccountLedgerEntries(const QString &uuid) const
{
    return m_db->run(
        [uuid](Connection &c) { return MoneyAccountsDao(c).getAccountLedgerEntries(uuid); });
}

QFuture<std::optional<AccountStatementData>>
CashBankRepository::loadAccountStatement(const QString &uuid, std::int64_t from,
                                         std::int64_t toExclusive) const
{
    // The account and its statement are read on one connection in one job. The return type is
    // spelled out because the lambda returns both nullopt and a value.
    return m_db->read([=](Connection &c) -> std::optional<AccountStatementData> {
        MoneyAccountsDao dao(c);
        std::optional<MoneyAccount> account = dao.getMoneyAccountByUuid(uuid);
        if (!account)
            return std::nullopt;
        // Needs the account, so it is computed before the next line moves the account into the
        // result.
        AccountStatement statement = dao.accountStatement(*account, from, toExclusive);
        return AccountStatementData{std::move(*account), std::move(statement)};
    });
}

QFuture<std::optional<AccountStatementView>>
CashBankRepository::loadAccountStatementView(const QString &uuid, std::int64_t from,
                                             std::int64_t toExclusive, std::size_t leading) const
{
    return m_db->run([=](Connection &c) -> std::optional<AccountStatementView> {
        MoneyAccountsDao dao(c);
        std::optional<MoneyAccount> account = dao.getMoneyAccountByUuid(uuid);
        if (!account)
            return std::nullopt;
        // Held as shared and const from the start, so passing the view around copies a pointer and
        // no holder can alter the lines.
        auto statement = std::make_shared<const AccountStatementLines>(
            dao.accountStatementLines(*account, from, toExclusive));
        // The span borrows from the statement's lines, so the texts are read before the pointer is
        // moved away. Asking for more than there is would break first(), hence the clamp: 50
        // leading rows of a 20-line statement read 20 texts.
        std::vector<QString> texts = dao.accountLineDescriptions(
            std::span(statement->lines).first(std::min(leading, statement->lines.size())));
        return AccountStatementView{std::move(*account), std::move(statement), std::move(texts)};
    });
}

QFuture<std::vector<QString>>
CashBankRepository::accountLineDescriptions(std::vector<AccountStatementLine> lines) const
{
    // Moving the vector into the lambda gives the job its own lines without a second copy, so the
    // caller may drop its view meanwhile.
    return m_db->run([lines = std::move(lines)](Connection &c) {
        return MoneyAccountsDao(c).accountLineDescriptions(lines);
    });
}

LiveQuery<std::vector<AccountWithBalance>> *
CashBankRepository::watchAccountsWithBalances(QObject *parent) const
{
    // The query keeps this lambda to run it again when needed, so the DAO is made anew inside it
    // from the connection given each time.
    return m_db->watch([](Connection &c) { return MoneyAccountsDao(c).getAccountsWithBalances(); },
                       parent);
}

LiveQuery<CashBankTotals> *CashBankRepository::watchCashBankTotals(QObject *parent) const
{
    return m_db->watch([](Connection &c) { return MoneyAccountsDao(c).cashBankTotals(); }, parent);
}

LiveQuery<std::vector<AccountLedgerEntry>> *
CashBankRepository::watchAccountLedger(const QString &accountUuid, QObject *parent) const
{
    // The uuid is captured by value because the query goes on using it long after this call has
    // returned.
    return m_db->watch(
        [accountUuid](Connection &c) {
            return MoneyAccountsDao(c).getAccountLedgerEntries(accountUuid);
        },
        parent);
}

} // namespace tarsin
