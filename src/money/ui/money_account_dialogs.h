#pragma once

#include "database/tables/money_tables.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QWidget;

namespace tarsin {

class ProviderContainer;

// Adds a bank account (no account given) or edits any account; gives the saved row, or
// nothing when the dialog was closed without saving.
QCoro::Task<std::optional<MoneyAccount>>
showMoneyAccountEditor(QWidget *context, ProviderContainer &container,
                       std::optional<MoneyAccount> account = std::nullopt);

// Books a dated addition to or reduction of the account's balance; true once booked.
QCoro::Task<std::optional<bool>>
showAdjustBalanceDialog(QWidget *context, ProviderContainer &container, MoneyAccount account);

// Moves money between two of the accounts; true once booked. The source starts on
// `initialFrom` when given, else on the first account.
QCoro::Task<std::optional<bool>>
showTransferMoneyDialog(QWidget *context, ProviderContainer &container,
                        std::vector<MoneyAccount> accounts,
                        std::optional<MoneyAccount> initialFrom = std::nullopt);

} // namespace tarsin
