#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

namespace tarsin {

// One movement on a party's account; a positive amount raises what the party owes the shop.
// Kinds: invoice, credit_note, purchase, debit_note, payment, payment_out, on_account_in,
// on_account_out.
struct PartyLedgerEntry
{
    QString kind;
    std::int64_t date = 0;
    QString ref;
    std::int64_t amountPaise = 0;

    bool operator==(const PartyLedgerEntry &) const = default;
};

// Party id to signed balance: every live party, plus deleted parties that still have live
// invoices or payments.
using PartyOutstandingMap = QHash<std::int64_t, std::int64_t>;

// The opening balance as a signed amount: "payable" turns it into what the shop owes.
std::int64_t signedOpeningBalance(std::int64_t openingBalancePaise, const QString &balanceType);

} // namespace tarsin
