#pragma once

#include "database/dao_base.h"
#include "database/tables/money_tables.h"
#include "money/account_statement.h"
#include "money/money_account_balances.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarsin {

// Data access to money_accounts and account_transactions. A balance is never stored: it is
// the opening balance plus the payments that count on the account (non-cheque payments
// recorded on it, cleared cheques deposited into it) plus its adjustments and transfers.
// The ledger selects exactly the same rows, so opening + ledger always equals the balance.
class MoneyAccountsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Cash first, then by display name in binary order.
    std::vector<MoneyAccount> getMoneyAccounts();
    std::optional<MoneyAccount> getMoneyAccountByUuid(const QString &uuid);
    std::optional<MoneyAccount> getMoneyAccountById(std::int64_t id);
    std::optional<MoneyAccount> getDefaultMoneyAccount();
    // The live account that the latest payment of that method went to.
    std::optional<MoneyAccount> lastAccountForMethod(const QString &method);

    // 0 for a uuid that names no live account.
    std::int64_t accountCurrentBalance(const QString &uuid);
    // Counting only what happened strictly before the instant.
    std::int64_t accountBalanceBefore(const QString &uuid, std::int64_t instantMillis);
    // Every live account in the order of getMoneyAccounts with its accountBalanceBefore the
    // instant, from one read of all their sums.
    std::vector<AccountWithBalance> getAccountsWithBalancesBefore(std::int64_t instantMillis);
    std::int64_t totalBalanceOfKind(const QString &kind);
    std::vector<AccountWithBalance> getAccountsWithBalances();
    CashBankTotals cashBankTotals();

    // The sums of a balance, for comparison with the bare engine (?1 the account's uuid):
    // everything that moved it, as kept with the writes (?2 whether the account is a default,
    // ?3 its id), or, before an instant (?2), its payments and its transactions.
    static const QString &accountMovesNowSql();
    static const QString &accountPaymentsBeforeSql();
    static const QString &accountTransactionsBeforeSql();
    // Rows of account uuid and amount (sums of payments and of transactions before ?1, by
    // account), summed by the caller with the opening balances.
    static const QString &accountBalancesBeforeSql();
    // The ledger's rows (kind, date, description, signed amount), newest first; ?1 the uuid.
    static const QString &accountLedgerSql();
    // The same rows dated in [?2, ?3).
    static const QString &accountLedgerBetweenSql();
    // The uuid of the live account the newest live payment of method ?1 names.
    static const QString &lastAccountForMethodSql();

    // The statement's rows without their texts, one statement per part (?1 the uuid, dated in
    // [?2, ?3)), each giving date, seq, kind and signed amount in the order of date and seq;
    // the payments' parts from an index of the account's dates, so that they are not sorted.
    struct LinesPart
    {
        std::uint8_t part = 0;
        QString sql;
    };
    static const std::vector<LinesPart> &accountLinesSql();
    // The description of each row of the part whose id is in the JSON array ?1 (id, text).
    static const QString &accountLineTextSql(std::uint8_t part);

    // Newest first; lists the entries of a deleted account too.
    std::vector<AccountLedgerEntry> getAccountLedgerEntries(const QString &accountUuid);
    // The statement of [from, toExclusive) from the period's rows alone, opening with the
    // balance before it: the same as the fold of the whole ledger, at the cost of the period.
    AccountStatement accountStatement(const MoneyAccount &account, std::int64_t from,
                                      std::int64_t toExclusive);

    // The same statement without texts: the opening, every row of the period narrow in the
    // statement's order with its running balance, the totals and the closing, read from
    // indexes alone, so that a year of a busy account costs a fraction of its whole rows.
    AccountStatementLines accountStatementLines(const MoneyAccount &account, std::int64_t from,
                                                std::int64_t toExclusive);
    // The descriptions of the lines, in their order (empty where the row has gone meanwhile).
    std::vector<QString> accountLineDescriptions(std::span<const AccountStatementLine> lines);

    std::int64_t insertMoneyAccount(const MoneyAccountsCompanion &changes);
    bool updateMoneyAccount(std::int64_t id, const MoneyAccountsCompanion &changes);
    // Refuses the default Cash account; false when no live account has that id.
    bool softDeleteMoneyAccount(std::int64_t id);
    void adjustAccountBalance(const QString &accountUuid, bool add, std::int64_t amountPaise,
                              std::int64_t dateMillis, const std::optional<QString> &reason);
    void transferBetweenAccounts(const QString &fromUuid, const QString &toUuid,
                                 std::int64_t amountPaise, std::int64_t dateMillis,
                                 const std::optional<QString> &note);

private:
    std::int64_t balance(const MoneyAccount &account, std::optional<std::int64_t> before);
};

} // namespace tarsin
