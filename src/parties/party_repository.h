#pragma once

#include "database/live_query.h"
#include "database/tables/party_tables.h"
#include "parties/party_input.h"
#include "parties/party_ledger_data.h"
#include "parties/party_ledger_entry.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tarsin {

class AppDatabase;

// The asynchronous face of parties for the screens: the editor's writes, deletes, search,
// the CSV import and the balances. Party writes are not dated, so no year lock applies.
class PartyRepository final
{
public:
    explicit PartyRepository(AppDatabase &db);

    QFuture<std::vector<Party>> getLiveParties() const;
    QFuture<std::optional<Party>> getPartyById(std::int64_t id) const;
    QFuture<std::vector<Party>> searchPartiesByName(const QString &text) const;

    QFuture<Party> createParty(const PartyInput &input) const;
    // Fails when no live party has that id; nothing is written then.
    QFuture<Party> updateParty(std::int64_t id, const PartyInput &input) const;
    // The editor's save: the party (new when no id is given) and its custom values written in
    // one transaction, so a value that fails leaves no party behind. Blank values are skipped.
    QFuture<Party> saveParty(std::optional<std::int64_t> id, const PartyInput &input,
                             const std::vector<std::pair<QString, QString>> &customValues) const;
    QFuture<bool> deleteParty(std::int64_t id) const;
    QFuture<bool> restoreParty(std::int64_t id) const;
    QFuture<bool> purgePartyIfUnused(std::int64_t id) const;
    // All in one transaction; an empty list does not touch the database.
    QFuture<int> importParties(const std::vector<PartyImportRow> &rows) const;

    QFuture<std::int64_t> countPartyInvoices(std::int64_t id) const;
    // 0 for an unknown or soft-deleted party; entries dated in the future count too.
    QFuture<std::int64_t> partyOutstandingPaise(std::int64_t id) const;
    QFuture<std::optional<std::int64_t>> oldestUnpaidDate(std::int64_t id) const;
    QFuture<std::vector<PartyLedgerEntry>> getPartyLedgerEntries(std::int64_t id) const;
    // The live party and all its ledger entries in one read; nothing for no live party.
    QFuture<std::optional<PartyLedgerSource>> getPartyLedgerSource(std::int64_t id) const;
    // The live party with its statement of [from, to) narrow and the references of its first
    // `leading` rows; nothing for no live party.
    QFuture<std::optional<PartyLedgerView>> getPartyLedgerView(std::int64_t id, std::int64_t from,
                                                               std::int64_t to,
                                                               std::size_t leading) const;
    // The references of the lines, in their order.
    QFuture<std::vector<QString>> partyLineRefs(std::vector<PartyStatementLine> lines) const;

    LiveQuery<std::vector<Party>> *watchLiveParties(QObject *parent = nullptr) const;
    LiveQuery<PartyOutstandingMap> *watchPartyOutstanding(QObject *parent = nullptr) const;

    static PartiesCompanion partyChanges(const PartyInput &input);

private:
    AppDatabase *m_db;
};

} // namespace tarsin
