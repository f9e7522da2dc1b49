#pragma once

#include "database/tables/money_tables.h"
#include "money/cash_bank_repository.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace tarsin {

// The account editor's texts as typed.
struct MoneyAccountEditorTexts
{
    QString displayName;
    QString bankName;
    QString accountNumberLast4;
    QString ifsc;
    QString upiId;
    QString openingBalance;
};

// The texts the editor starts with: the account's values, its opening balance as "1500.00";
// all empty for a new account.
MoneyAccountEditorTexts moneyAccountEditorTexts(const std::optional<MoneyAccount> &account);

// "Add bank account", "Edit Cash account" or "Edit bank account".
QString moneyAccountEditorTitle(const std::optional<MoneyAccount> &account);

// The first complaint about the texts, or what to save. A cash account's bank details are
// sent as none, so saving clears them. The opening balance is read with grouping commas
// allowed; only an empty box means 0, other unreadable text is refused.
std::variant<QString, BankAccountInput>
checkMoneyAccountEditor(const MoneyAccountEditorTexts &texts, bool isCashAccount);

// "Enter an amount greater than zero." unless the text gives at least 1 paisa.
std::variant<QString, std::int64_t> checkPositiveAmount(const QString &text);

// The transfer's first complaint (accounts first, then the amount), or its amount in paise.
std::variant<QString, std::int64_t> checkTransfer(const std::optional<QString> &fromUuid,
                                                  const std::optional<QString> &toUuid,
                                                  const QString &amountText);

} // namespace tarsin
