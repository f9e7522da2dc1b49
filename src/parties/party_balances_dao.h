#pragma once

#include "database/dao_base.h"
#include "parties/party_ledger_entry.h"
#include "parties/party_statement.h"

#include <QString>

#include <cstdint>
#include <span>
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
    // Ordered by date ascending; entries of one date by part (bills, payments on them, on
    // account), then as recorded.
    std::vector<PartyLedgerEntry> getPartyLedgerEntries(std::int64_t partyId);
    // The statements of the two, for comparison with the bare engine.
    static const QString &partyOutstandingSql();
    static const QString &partyLedgerSql();
    // The party's statement of [from, to) without texts: every row dated before `to` read
    // narrow (date, id, kind, signed amount) from the ledger's indexes, those before `from`
    // summed into the opening (from `signedOpening`), the rest in the statement's order with
    // their running balances.
    PartyStatementLines partyStatementLines(std::int64_t partyId, std::int64_t signedOpening,
                                            std::int64_t from, std::int64_t to);
    // The references of the lines, in their order.
    std::vector<QString> partyLineRefs(std::span<const PartyStatementLine> lines);
    // The parts of that read (?1 the party, dated before ?2), and the reference of each row of
    // a part whose id is in the JSON array ?1 (id, text).
    struct LinesPart
    {
        std::uint8_t part = 0;
        QString sql;
    };
    static const std::vector<LinesPart> &partyLinesSql();
    static const QString &partyLineRefSql(std::uint8_t part);
    // ?1 the instant; rows of party id and signed amount, summed by the caller.
    static const QString &partyBalancesBeforeSql();
};

} // namespace tarsin
