/*
 * Hands custom field work to the database as jobs and returns futures, making a short-lived DAO on
 * the connection that each job receives. Adding and renaming clean the name and refuse a blank
 * before any write; adding also counts the live definitions against maxFields in the same
 * transaction. The refusals are thrown inside the job, not in the calling method's own body.
 */
#include "parties/party_custom_fields_repository.h"

#include "database/app_database.h"
#include "parties/party_custom_field_exceptions.h"
#include "parties/party_custom_fields_dao.h"
#include "shared/single_line_text.h"

namespace tarsin {

PartyCustomFieldsRepository::PartyCustomFieldsRepository(AppDatabase &db)
    : m_db(&db)
{
}

QFuture<std::vector<PartyCustomFieldDef>> PartyCustomFieldsRepository::fieldDefs() const
{
    return m_db->run([](Connection &c) { return PartyCustomFieldsDao(c).fieldDefs(); });
}

QFuture<std::vector<PartyCustomFieldValue>>
PartyCustomFieldsRepository::valuesForParty(std::int64_t partyId) const
{
    return m_db->run(
        [partyId](Connection &c) { return PartyCustomFieldsDao(c).valuesForParty(partyId); });
}

QFuture<void> PartyCustomFieldsRepository::setValue(const QString &fieldUuid, std::int64_t partyId,
                                                    const QString &value) const
{
    // Captures copies, since the caller's references may have ended by the time the job runs.
    return m_db->run([fieldUuid, partyId, value](Connection &c) {
        PartyCustomFieldsDao(c).setValue(fieldUuid, partyId, value);
    });
}

QFuture<PartyCustomFieldDef> PartyCustomFieldsRepository::addField(const QString &fieldType,
                                                                   const QString &name) const
{
    // The count and the insert share one transaction, so two adds cannot both pass the limit.
    return m_db->transaction([fieldType, name](Connection &c) {
        const QString trimmed = storedName(name, QStringLiteral("Field name"));
        if (trimmed.isEmpty())
            throw EmptyPartyCustomFieldNameException();
        PartyCustomFieldsDao dao(c);
        // With 5 live definitions the test is 5 >= 5 and the add is refused; with 4 it goes on and
        // makes the fifth. Soft-deleted definitions do not count.
        if (dao.countLiveFieldDefs() >= maxFields)
            throw PartyCustomFieldLimitException();
        PartyCustomFieldDefsCompanion changes;
        changes.name = trimmed;
        changes.fieldType = fieldType;
        return dao.insertFieldDef(changes);
    });
}

QFuture<void> PartyCustomFieldsRepository::renameField(std::int64_t id, const QString &name) const
{
    return m_db->run([id, name](Connection &c) {
        const QString trimmed = storedName(name, QStringLiteral("Field name"));
        if (trimmed.isEmpty())
            throw EmptyPartyCustomFieldNameException();
        // The DAO's result is dropped, so the future does not tell whether a row changed. A rename
        // adds no definition, so no limit is checked.
        PartyCustomFieldsDao(c).renameFieldDef(id, trimmed);
    });
}

QFuture<void> PartyCustomFieldsRepository::deleteField(std::int64_t id) const
{
    return m_db->run([id](Connection &c) { PartyCustomFieldsDao(c).softDeleteFieldDef(id); });
}

} // namespace tarsin
