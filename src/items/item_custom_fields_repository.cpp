/*
 * Applies the rules for custom fields before the DAO writes anything. Each call becomes a job on
 * AppDatabase that captures its arguments by value, since the caller's strings may be gone when it
 * runs. Calls that read and then write use a transaction, and those with a single statement use a
 * plain run.
 */
#include "items/item_custom_fields_repository.h"

#include "database/app_database.h"
#include "items/item_custom_fields_dao.h"
#include "items/item_errors.h"
#include "shared/invalid_argument_error.h"
#include "shared/single_line_text.h"

namespace tarsin {

ItemCustomFieldsRepository::ItemCustomFieldsRepository(AppDatabase &db)
    : m_db(db)
{
}

QFuture<ItemCustomFieldDef> ItemCustomFieldsRepository::addField(const QString &fieldType,
                                                                 const QString &name)
{
    // The count and the insert share one transaction, so two adds cannot make a sixth field.
    return m_db.transaction([fieldType, name](Connection &c) {
        // The blank check comes after storedName, so it judges the text that would be stored and
        // not the raw input.
        const QString trimmed = storedName(name, QStringLiteral("Field name"));
        if (trimmed.isEmpty())
            throw EmptyItemCustomFieldNameException();
        // The comparison is exact, so "Text" with a capital is refused.
        if (fieldType != kText && fieldType != kNumber) {
            throw InvalidArgumentError(QStringLiteral("fieldType"), fieldType,
                                       QStringLiteral("not a custom field type"));
        }
        ItemCustomFieldsDao dao(c);
        // With four live fields the fifth goes in; with five the add is refused. Deleted fields
        // are not counted, so deleting one frees a place.
        if (dao.countLiveDefs() >= ItemCustomFieldsDao::kMaxLiveFields)
            throw ItemCustomFieldLimitException();
        ItemCustomFieldDefsCompanion changes;
        changes.name = trimmed;
        changes.fieldType = fieldType;
        return dao.insertDef(changes);
    });
}

QFuture<void> ItemCustomFieldsRepository::renameField(std::int64_t id, const QString &name)
{
    // A rename leaves the number of live fields alone, so it needs neither the limit check nor a
    // transaction. The DAO's bool is dropped, and the future only tells when the job is done.
    return m_db.run([id, name](Connection &c) {
        const QString trimmed = storedName(name, QStringLiteral("Field name"));
        if (trimmed.isEmpty())
            throw EmptyItemCustomFieldNameException();
        ItemCustomFieldsDao(c).renameDef(id, trimmed);
    });
}

QFuture<void> ItemCustomFieldsRepository::setShowOnInvoice(std::int64_t id, bool show)
{
    return m_db.run(
        [id, show](Connection &c) { ItemCustomFieldsDao(c).setShowOnInvoice(id, show); });
}

QFuture<void> ItemCustomFieldsRepository::deleteField(std::int64_t id)
{
    return m_db.run([id](Connection &c) { ItemCustomFieldsDao(c).softDeleteDef(id); });
}

QFuture<void> ItemCustomFieldsRepository::setValue(const QString &fieldUuid, std::int64_t itemId,
                                                   const QString &value)
{
    // The DAO looks for an existing row before choosing between update and insert, and the
    // transaction keeps another save from coming in between.
    return m_db.transaction([fieldUuid, itemId, value](Connection &c) {
        ItemCustomFieldsDao(c).setValue(fieldUuid, itemId, value);
    });
}

QFuture<std::vector<ItemCustomFieldValue>>
ItemCustomFieldsRepository::valuesOfItem(std::int64_t itemId)
{
    return m_db.run(
        [itemId](Connection &c) { return ItemCustomFieldsDao(c).valuesOfItem(itemId); });
}

} // namespace tarsin
