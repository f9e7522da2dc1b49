#pragma once

#include "database/dao_base.h"
#include "database/tables/party_tables.h"
#include "parties/party_input.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

// Data access to the parties table: reads of live parties, the editor's writes, the name
// search, the CSV import batch and the recycle bin's restore and purge.
class PartiesDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Binary name order, so upper-case initials come first.
    std::vector<Party> getLiveParties();
    std::optional<Party> getPartyById(std::int64_t id);
    std::int64_t insertParty(const PartiesCompanion &changes);
    // Writes the present values plus updated_at to the live party; false when none.
    bool updatePartyRow(std::int64_t id, const PartiesCompanion &changes);
    bool softDeleteParty(std::int64_t id);
    bool restoreParty(std::int64_t id);
    // At most 8 live parties whose name holds the text, ordered by name then id.
    std::vector<Party> searchPartiesByName(const QString &text);

    // Deletes a soft-deleted party for good; false when it is live, missing or named by any
    // row (invoices, payments, pre-sale documents, custom-field values; deleted ones too).
    bool purgePartyIfUnused(std::int64_t id);

    std::int64_t countLiveInvoicesOfParty(std::int64_t partyId);
    // The earliest due date (or invoice date) of the party's unpaid or partly paid sales.
    std::optional<std::int64_t> oldestUnpaidDate(std::int64_t partyId);
    // The uuid of the party row with that id, deleted or not.
    std::optional<QString> partyUuidById(std::int64_t id);

    // One insert per row, in order, inside the caller's transaction.
    int importParties(const std::vector<PartyImportRow> &rows);
};

} // namespace tarsin
