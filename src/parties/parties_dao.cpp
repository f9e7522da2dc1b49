/*
 * Reads and writes the parties table through the shared table helpers, and answers two questions
 * about a party's invoices with its own SQL. Inserts, updates and imports pass through
 * withStateOfGstin, which can fill in a missing state code before the row is written. Deleting is
 * soft: the row stays, hidden from the live reads, until it is restored or purged.
 */
#include "parties/parties_dao.h"

#include "database/change_set_writer.h"
#include "database/like_pattern.h"
#include "database/table_ops.h"
#include "shared/gstin.h"

namespace tarsin {

namespace {

constexpr int kSearchLimit = 8;

// A registered party saved without a state is in the state its GSTIN names: the heads and the
// place of supply of its bills are decided by it.
PartiesCompanion withStateOfGstin(PartiesCompanion changes, bool isInsert)
{
    // An update that leaves the state alone keeps the stored one.
    if (!changes.gstin.isPresent() || !changes.gstin.value() ||
        (!isInsert && !changes.stateCode.isPresent()))
        return changes;
    // A null or blank state counts as missing, so an update that clears the state while sending a
    // valid GSTIN gets it filled in again.
    const bool hasState = changes.stateCode.isPresent() && changes.stateCode.value() &&
                          !changes.stateCode.value()->trimmed().isEmpty();
    if (hasState)
        return changes;
    const GstinValidation gstin = validateGstin(*changes.gstin.value());
    // The first two characters of a GSTIN are its state code, so a valid one beginning with 27
    // gives "27". An invalid GSTIN is not rejected here; the changes go on as they came.
    if (gstin.valid)
        changes.stateCode = std::optional<QString>(gstin.gstin.left(2));
    return changes;
}

} // namespace

std::vector<Party> PartiesDao::getLiveParties()
{
    return connection().select<PartiesTable>(
        QStringLiteral("SELECT * FROM parties WHERE deleted_at IS NULL ORDER BY name"));
}

std::optional<Party> PartiesDao::getPartyById(std::int64_t id)
{
    return fetchLive<PartiesTable>(connection(), id);
}

std::int64_t PartiesDao::insertParty(const PartiesCompanion &changes)
{
    return insert(connection(), withStateOfGstin(changes, true));
}

bool PartiesDao::updatePartyRow(std::int64_t id, const PartiesCompanion &changes)
{
    return updateLive(connection(), id, withStateOfGstin(changes, false));
}

bool PartiesDao::softDeleteParty(std::int64_t id)
{
    return softDelete(connection(), PartiesTable::info(), id);
}

bool PartiesDao::restoreParty(std::int64_t id)
{
    return restore(connection(), PartiesTable::info(), id);
}

// The ESCAPE clause lets the pattern carry a literal % or _ behind a backslash. Ordering by id as
// well keeps parties of the same name in a fixed order, so the limit cuts at the same place each
// time.
std::vector<Party> PartiesDao::searchPartiesByName(const QString &text)
{
    return connection().select<PartiesTable>(
        QStringLiteral("SELECT * FROM parties WHERE deleted_at IS NULL AND name LIKE ? ESCAPE "
                       "'\\' ORDER BY name, id LIMIT ?"),
        {likeContaining(text), kSearchLimit});
}

bool PartiesDao::purgePartyIfUnused(std::int64_t id)
{
    return purgeIfUnreferenced(connection(), PartiesTable::info(), id);
}

// Counts invoices of every type and status, paid ones included.
std::int64_t PartiesDao::countLiveInvoicesOfParty(std::int64_t partyId)
{
    return std::get<std::int64_t>(connection().queryValue(
        QStringLiteral("SELECT COUNT(*) FROM invoices WHERE party_id = ? AND deleted_at IS NULL"),
        {partyId}));
}

// Each invoice counts with its due date, or its invoice date when it has none: one due on day 9
// and one without a due date from day 7 give 7. MIN over no rows still returns a row, holding
// NULL, which becomes nullopt.
std::optional<std::int64_t> PartiesDao::oldestUnpaidDate(std::int64_t partyId)
{
    const auto row = connection().queryOne(
        QStringLiteral("SELECT MIN(COALESCE(due_date, invoice_date)) AS d FROM invoices "
                       "WHERE party_id = ? AND deleted_at IS NULL AND invoice_type = 'sales' "
                       "AND status IN ('unpaid', 'partial')"),
        {partyId});
    return row ? row->optInt("d") : std::nullopt;
}

std::optional<QString> PartiesDao::partyUuidById(std::int64_t id)
{
    const auto party = fetchIncludingHidden<PartiesTable>(connection(), id);
    return party ? std::optional<QString>(party->uuid) : std::nullopt;
}

int PartiesDao::importParties(const std::vector<PartyImportRow> &rows)
{
    for (const PartyImportRow &row : rows) {
        PartiesCompanion changes;
        changes.type = row.type;
        changes.name = row.name;
        changes.gstin = row.gstin;
        changes.stateCode = row.stateCode;
        changes.phone = row.phone;
        changes.email = row.email;
        changes.billingAddress = row.address;
        changes.openingBalancePaise = row.openingBalancePaise;
        changes.balanceType = row.balanceType;
        // Going through insertParty gives imported rows the same state rule as typed ones. If an
        // insert throws, the rows before it are left to the caller's transaction.
        insertParty(changes);
    }
    return static_cast<int>(rows.size());
}

} // namespace tarsin
