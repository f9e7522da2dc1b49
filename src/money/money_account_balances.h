#pragma once

#include "database/tables/money_tables.h"

#include <cstdint>

namespace tarsin {

// A money account with its current balance, as the cash and bank screens list it.
struct AccountWithBalance
{
    MoneyAccount account;
    std::int64_t balance = 0;

    bool operator==(const AccountWithBalance &) const = default;
};

// The balances of the cash accounts and of the bank accounts, summed.
struct CashBankTotals
{
    std::int64_t cash = 0;
    std::int64_t bank = 0;

    bool operator==(const CashBankTotals &) const = default;
};

} // namespace tarsin
