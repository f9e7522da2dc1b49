#include "parties/parties_dao.h"

#include "database/change_set_writer.h"
#include "shared/clock.h"

namespace tarsin {

namespace {

constexpr int kSearchLimit = 8;

// Backslashes first, so the escapes added for % and _ are not doubled again.
QString escapeLikePattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped;
}

} // namespace

std::vector<Party> PartiesDao::getLiveParties()
{
    return connection().select<PartiesTable>(
        QStringLiteral("SELECT * FROM parties WHERE deleted_at IS NULL ORDER BY name"));
}

std::optional<Party> PartiesDao::getPartyById(std::int64_t id)
{
    auto rows = connection().select<PartiesTable>(
        QStringLiteral("SELECT * FROM parties WHERE id = ? AND deleted_at IS NULL"), {id});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::int64_t PartiesDao::insertParty(const PartiesCompanion &changes)
{
    return insert(connection(), changes);
}

bool PartiesDao::updatePartyRow(std::int64_t id, const PartiesCompanion &changes)
{
    PartiesCompanion stamped;
    stamped.updatedAt = nowUtcMillis();
    return update(connection(), changes.copyWith(stamped),
                  QStringLiteral("id = ? AND deleted_at IS NULL"), {id})
           > 0;
}

bool PartiesDao::softDeleteParty(std::int64_t id)
{
    const std::int64_t now = nowUtcMillis();
    return connection().execute(QStringLiteral("UPDATE parties SET deleted_at = ?, updated_at = ? "
                                               "WHERE id = ? AND deleted_at IS NULL"),
                                {now, now, id})
           > 0;
}

bool PartiesDao::restoreParty(std::int64_t id)
{
    return connection().execute(QStringLiteral("UPDATE parties SET deleted_at = NULL, "
                                               "updated_at = ? WHERE id = ? AND deleted_at IS NOT "
                                               "NULL"),
                                {nowUtcMillis(), id})
           > 0;
}

std::vector<Party> PartiesDao::searchPartiesByName(const QString &text)
{
    const QString pattern = QLatin1Char('%') + escapeLikePattern(text) + QLatin1Char('%');
    return connection().select<PartiesTable>(
        QStringLiteral("SELECT * FROM parties WHERE deleted_at IS NULL AND name LIKE ? ESCAPE "
                       "'\\' ORDER BY name, id LIMIT ?"),
        {pattern, kSearchLimit});
}

std::int64_t PartiesDao::countPartyUsage(std::int64_t id)
{
    const SqlValue count = connection().queryValue(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM invoices WHERE party_id = ?1) "
                       "+ (SELECT COUNT(*) FROM payments WHERE party_id = ?1) "
                       "+ (SELECT COUNT(*) FROM documents WHERE party_id = ?1) "
                       "+ (SELECT COUNT(*) FROM party_custom_field_values WHERE party_id = ?1)"),
        {id});
    return std::get<std::int64_t>(count);
}

bool PartiesDao::purgePartyIfUnused(std::int64_t id)
{
    // Look-up, count and delete together, so a use added in between cannot reach the
    // foreign-key check as a raw failure.
    return connection().transaction([&] {
        const auto found = connection().queryOne(
            QStringLiteral("SELECT id FROM parties WHERE id = ? AND deleted_at IS NOT NULL"), {id});
        if (!found || countPartyUsage(id) > 0)
            return false;
        return connection().execute(QStringLiteral("DELETE FROM parties WHERE id = ?"), {id}) > 0;
    });
}

std::int64_t PartiesDao::countLiveInvoicesOfParty(std::int64_t partyId)
{
    return std::get<std::int64_t>(connection().queryValue(
        QStringLiteral("SELECT COUNT(*) FROM invoices WHERE party_id = ? AND deleted_at IS NULL"),
        {partyId}));
}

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
    const auto row = connection().queryOne(
        QStringLiteral("SELECT uuid FROM parties WHERE id = ? LIMIT 1"), {id});
    return row ? row->optText("uuid") : std::nullopt;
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
        insertParty(changes);
    }
    return static_cast<int>(rows.size());
}

} // namespace tarsin
