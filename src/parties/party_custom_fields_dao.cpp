/*
 * Reads and writes custom field definitions and the values that parties hold for them, through the
 * connection inherited from the DAO base. The list and count queries skip rows whose deleted_at is
 * set, because a removal marks a row rather than erasing it. A value points at its definition by
 * field_uuid and at its party by id and uuid. setValue decides between clear, update and insert
 * inside one transaction; the other methods are a single call or an insert followed by a read.
 */
#include "parties/party_custom_fields_dao.h"

#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "parties/parties_dao.h"
#include "shared/clock.h"
#include "shared/user_facing_error.h"

namespace tarsin {

std::vector<PartyCustomFieldDef> PartyCustomFieldsDao::fieldDefs()
{
    return connection().select<PartyCustomFieldDefsTable>(
        QStringLiteral("SELECT * FROM party_custom_field_defs WHERE deleted_at IS NULL "
                       "ORDER BY sort_order, name"));
}

std::vector<PartyCustomFieldValue> PartyCustomFieldsDao::valuesForParty(std::int64_t partyId)
{
    // Filters on the value's own deleted_at only; whether its definition is still live is not
    // checked here.
    return connection().select<PartyCustomFieldValuesTable>(
        QStringLiteral("SELECT * FROM party_custom_field_values WHERE party_id = ? "
                       "AND deleted_at IS NULL ORDER BY id"),
        {partyId});
}

bool PartyCustomFieldsDao::setValue(const QString &fieldUuid, std::int64_t partyId,
                                    const QString &value)
{
    const QString trimmed = value.trimmed();
    return connection().transaction([&] {
        const std::int64_t now = nowUtcMillis();
        // The lookup and the write it leads to share the transaction, so a second call cannot add
        // another live row for the same party and field in between.
        const auto stored = connection().queryOne(
            QStringLiteral("SELECT id FROM party_custom_field_values WHERE party_id = ? "
                           "AND field_uuid = ? AND deleted_at IS NULL LIMIT 1"),
            {partyId, fieldUuid});
        // Text of spaces only trims to nothing and counts as a clear, so this method stores no
        // blank value.
        if (trimmed.isEmpty()) {
            if (!stored)
                return false;
            softDelete(connection(), PartyCustomFieldValuesTable::info(), stored->intValue("id"),
                       now);
            return true;
        }
        if (stored) {
            PartyCustomFieldValuesCompanion changes;
            changes.value = trimmed;
            updateLive(connection(), stored->intValue("id"), changes);
            return true;
        }
        // The value's party_id references parties, so a value for a party that does not
        // exist could only fail inside the engine; refuse it with a message instead.
        const auto partyUuid = PartiesDao(connection()).partyUuidById(partyId);
        if (!partyUuid) {
            throw InvalidStateError(
                QStringLiteral("Cannot save a custom field for a party that does not exist."));
        }
        PartyCustomFieldValuesCompanion row;
        row.createdAt = now;
        row.updatedAt = now;
        row.partyId = std::optional<std::int64_t>(partyId);
        row.partyUuid = partyUuid;
        row.fieldUuid = fieldUuid;
        row.value = trimmed;
        insert(connection(), row);
        return true;
    });
}

std::int64_t PartyCustomFieldsDao::countLiveFieldDefs()
{
    return std::get<std::int64_t>(connection().queryValue(
        QStringLiteral("SELECT COUNT(*) FROM party_custom_field_defs WHERE deleted_at IS NULL")));
}

PartyCustomFieldDef
PartyCustomFieldsDao::insertFieldDef(const PartyCustomFieldDefsCompanion &changes)
{
    const std::int64_t id = insert(connection(), changes);
    // Only the id comes back from insert, so the row is read again for the columns the companion
    // left unset.
    return *fetchIncludingHidden<PartyCustomFieldDefsTable>(connection(), id);
}

bool PartyCustomFieldsDao::renameFieldDef(std::int64_t id, const QString &name)
{
    PartyCustomFieldDefsCompanion changes;
    changes.name = name;
    return updateLive(connection(), id, changes);
}

bool PartyCustomFieldsDao::softDeleteFieldDef(std::int64_t id)
{
    return softDelete(connection(), PartyCustomFieldDefsTable::info(), id);
}

} // namespace tarsin
