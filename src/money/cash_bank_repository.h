#pragma once

#include "database/live_query.h"
#include "database/tables/money_tables.h"
#include "money/account_statement.h"
#include "money/account_statement_export.h"
#include "money/money_accounts_dao.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// The bank-account details the account dialog saves (texts trimmed, IFSC upper-cased).
struct BankAccountInput
{
    QString displayName;
    std::optional<QString> bankName;
    std::optional<QString> accountNumberLast4;
    std::optional<QString> ifsc;
    std::optional<QString> upiId;
    std::int64_t openingBalancePaise = 0;
};

// The asynchronous face of money accounts: bank accounts, dated adjustments and transfers
// behind the financial-year lock, and the live balances and ledgers.
class CashBankRepository final
{
public:
    explicit CashBankRepository(AppDatabase &db);

    QFuture<MoneyAccount> addBankAccount(const BankAccountInput &input) const;
    // Writes all six values (a null clears); fails when no live account has that id.
    QFuture<MoneyAccount> editMoneyAccount(std::int64_t id, const BankAccountInput &input) const;
    QFuture<void> adjustBalance(const QString &accountUuid, bool add, std::int64_t amountPaise,
                                std::int64_t dateMillis,
                                const std::optional<QString> &reason) const;
    QFuture<void> transferMoney(const QString &fromUuid, const QString &toUuid,
                                std::int64_t amountPaise, std::int64_t dateMillis,
                                const std::optional<QString> &note) const;
    QFuture<bool> deleteMoneyAccount(std::int64_t id) const;

    QFuture<std::vector<MoneyAccount>> getMoneyAccounts() const;
    QFuture<std::optional<MoneyAccount>> getMoneyAccountByUuid(const QString &uuid) const;
    QFuture<std::optional<MoneyAccount>> getDefaultMoneyAccount() const;
    QFuture<std::optional<MoneyAccount>> lastAccountForMethod(const QString &method) const;
    QFuture<std::int64_t> accountBalanceBefore(const QString &uuid, std::int64_t instant) const;
    QFuture<std::vector<AccountLedgerEntry>> getAccountLedgerEntries(const QString &uuid) const;

    // The live account and its statement of [from, toExclusive) with every row's text, read in
    // one go on a read connection of its own (the file it is saved as); none when no live
    // account has that uuid.
    QFuture<std::optional<AccountStatementData>>
    loadAccountStatement(const QString &uuid, std::int64_t from, std::int64_t toExclusive) const;

    // The same statement narrow, with the descriptions of its first `leading` rows.
    QFuture<std::optional<AccountStatementView>>
    loadAccountStatementView(const QString &uuid, std::int64_t from, std::int64_t toExclusive,
                             std::size_t leading) const;
    // The descriptions of the lines, in their order.
    QFuture<std::vector<QString>>
    accountLineDescriptions(std::vector<AccountStatementLine> lines) const;

    LiveQuery<std::vector<AccountWithBalance>> *
    watchAccountsWithBalances(QObject *parent = nullptr) const;
    LiveQuery<CashBankTotals> *watchCashBankTotals(QObject *parent = nullptr) const;
    LiveQuery<std::vector<AccountLedgerEntry>> *watchAccountLedger(const QString &accountUuid,
                                                                   QObject *parent = nullptr) const;

private:
    AppDatabase *m_db;
};

} // namespace tarsin
