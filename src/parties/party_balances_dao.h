#pragma once

#include "database/dao_base.h"
#include "parties/party_ledger_entry.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tarsin {

// What each party owes or is owed, from its opening balance, its bills and its payments.
// A bounced cheque counts in no party balance; every other payment does.
class PartyBalancesDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    PartyOutstandingMap partyOutstanding();
    // The party's balance as kept with every write: its opening while it is live, its bills
    // and its payments.
    std::int64_t partyBalance(std::int64_t partyId);
    // Each live party's statement closing at the instant, from one read of every party: its
    // signed opening balance plus every ledger amount dated before the instant. Parties with
    // no ledger are present with their opening; deleted parties may appear too.
    PartyOutstandingMap partyBalancesBefore(std::int64_t instantMillis);
    // Ordered by date ascending; entries of one date in no defined order.
    std::vector<PartyLedgerEntry> getPartyLedgerEntries(std::int64_t partyId);
    // The statements of the two, for comparison with the bare engine.
    static const QString &partyOutstandingSql();
    static const QString &partyLedgerSql();
    // ?1 the instant; rows of party id and signed amount, summed by the caller.
    static const QString &partyBalancesBeforeSql();
};

} // namespace tarsin
