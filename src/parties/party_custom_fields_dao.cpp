#include "parties/party_custom_fields_dao.h"

#include "parties/parties_dao.h"
#include "database/change_set_writer.h"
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
        const auto stored = connection().queryOne(
            QStringLiteral("SELECT id FROM party_custom_field_values WHERE party_id = ? "
                           "AND field_uuid = ? AND deleted_at IS NULL LIMIT 1"),
            {partyId, fieldUuid});
        if (trimmed.isEmpty()) {
            if (!stored)
                return false;
            connection().execute(QStringLiteral("UPDATE party_custom_field_values SET "
                                                "deleted_at = ?, updated_at = ? WHERE id = ?"),
                                 {now, now, stored->intValue("id")});
            return true;
        }
        if (stored) {
            connection().execute(QStringLiteral("UPDATE party_custom_field_values SET value = ?, "
                                                "updated_at = ? WHERE id = ?"),
                                 {trimmed, now, stored->intValue("id")});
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

PartyCustomFieldDef PartyCustomFieldsDao::insertFieldDef(const PartyCustomFieldDefsCompanion &changes)
{
    const std::int64_t id = insert(connection(), changes);
    return connection()
        .select<PartyCustomFieldDefsTable>(
            QStringLiteral("SELECT * FROM party_custom_field_defs WHERE id = ?"), {id})
        .front();
}

bool PartyCustomFieldsDao::renameFieldDef(std::int64_t id, const QString &name)
{
    return connection().execute(QStringLiteral("UPDATE party_custom_field_defs SET name = ?, "
                                               "updated_at = ? WHERE id = ? AND deleted_at IS NULL"),
                                {name, nowUtcMillis(), id})
           > 0;
}

bool PartyCustomFieldsDao::softDeleteFieldDef(std::int64_t id)
{
    const std::int64_t now = nowUtcMillis();
    return connection().execute(QStringLiteral("UPDATE party_custom_field_defs SET deleted_at = ?, "
                                               "updated_at = ? WHERE id = ? AND deleted_at IS NULL"),
                                {now, now, id})
           > 0;
}

} // namespace tarsin
