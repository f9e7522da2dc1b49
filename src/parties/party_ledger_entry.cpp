/*
 * Turns a stored opening balance into a signed one: 50000 typed "payable" becomes -50000.
 */
#include "parties/party_ledger_entry.h"

namespace tarsin {

std::int64_t signedOpeningBalance(std::int64_t openingBalancePaise, const QString &balanceType)
{
    return balanceType == QLatin1StringView("payable") ? -openingBalancePaise : openingBalancePaise;
}

} // namespace tarsin
