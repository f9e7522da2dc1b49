/*
 * Stores custom field definitions and the text each item holds for them. A value row is tied to
 * its item by id and uuid and to its definition by uuid, and there is meant to be one live row per
 * item and field, which setValue keeps up by looking before it writes. Removal is a soft delete
 * throughout, so the reads filter on deleted_at, and the invoice query does so on both joined
 * tables.
 */
#include "items/item_custom_fields_dao.h"

#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "items/items_dao.h"
#include "shared/clock.h"
#include "shared/user_facing_error.h"

namespace tarsin {

std::vector<ItemCustomFieldDef> ItemCustomFieldsDao::liveDefs()
{
    return connection().select<ItemCustomFieldDefsTable>(
        QStringLiteral("SELECT * FROM item_custom_field_defs WHERE deleted_at IS NULL ORDER BY "
                       "sort_order ASC, name ASC"));
}

LiveQuery<std::vector<ItemCustomFieldDef>> *ItemCustomFieldsDao::watchLiveDefs(AppDatabase &db,
                                                                               QObject *parent)
{
    return db.watch([](Connection &c) { return ItemCustomFieldsDao(c).liveDefs(); }, parent);
}

std::int64_t ItemCustomFieldsDao::countLiveDefs()
{
    const SqlValue n = connection().queryValue(
        QStringLiteral("SELECT COUNT(*) FROM item_custom_field_defs WHERE deleted_at IS NULL"));
    // A result that holds no integer gives a null pointer here and counts as 0.
    const auto *count = std::get_if<std::int64_t>(&n);
    return count ? *count : 0;
}

ItemCustomFieldDef ItemCustomFieldsDao::insertDef(const ItemCustomFieldDefsCompanion &changes)
{
    const std::int64_t id = insert(connection(), changes);
    return *fetchIncludingHidden<ItemCustomFieldDefsTable>(connection(), id);
}

bool ItemCustomFieldsDao::renameDef(std::int64_t id, const QString &name)
{
    ItemCustomFieldDefsCompanion changes;
    changes.name = name;
    return updateLive(connection(), id, changes);
}

bool ItemCustomFieldsDao::setShowOnInvoice(std::int64_t id, bool show)
{
    ItemCustomFieldDefsCompanion changes;
    changes.showOnInvoice = show;
    return updateLive(connection(), id, changes);
}

bool ItemCustomFieldsDao::softDeleteDef(std::int64_t id)
{
    // The value rows stay as they are. They drop off invoices because invoiceFieldsForItems joins
    // only live definitions, while valuesOfItem looks at the value rows alone and still returns
    // them.
    return softDelete(connection(), ItemCustomFieldDefsTable::info(), id);
}

std::vector<ItemCustomFieldValue> ItemCustomFieldsDao::valuesOfItem(std::int64_t itemId)
{
    return connection().select<ItemCustomFieldValuesTable>(
        QStringLiteral("SELECT * FROM item_custom_field_values WHERE item_id = ? AND deleted_at "
                       "IS NULL ORDER BY id ASC"),
        {itemId});
}

// The outcome depends on the trimmed text and on whether a live row exists: text updates that row
// or inserts one, and blank text soft-deletes it or does nothing. The lookup and the write are
// separate statements, so the caller must wrap them in a transaction, or two saves could both find
// no row and both insert.
bool ItemCustomFieldsDao::setValue(const QString &fieldUuid, std::int64_t itemId,
                                   const QString &value)
{
    const QString trimmed = value.trimmed();
    const std::int64_t now = nowUtcMillis();
    const SqlValue existing = connection().queryValue(
        QStringLiteral("SELECT id FROM item_custom_field_values WHERE item_id = ? AND field_uuid "
                       "= ? AND deleted_at IS NULL LIMIT 1"),
        {itemId, fieldUuid});
    const auto *rowId = std::get_if<std::int64_t>(&existing);
    if (trimmed.isEmpty()) {
        if (!rowId)
            return false;
        // The lookup above skips deleted rows, so typing a value again later inserts a fresh row
        // instead of reviving this one.
        softDelete(connection(), ItemCustomFieldValuesTable::info(), *rowId, now);
        return true;
    }
    if (rowId) {
        ItemCustomFieldValuesCompanion changes;
        changes.value = trimmed;
        updateLive(connection(), *rowId, changes);
        return true;
    }
    // Without this the engine's foreign key failure would be the only word the user gets.
    const std::optional<QString> itemUuid = ItemsDao(connection()).itemUuidById(itemId);
    if (!itemUuid)
        throw InvalidStateError(QStringLiteral("The item no longer exists."));
    ItemCustomFieldValuesCompanion c;
    c.itemId = std::optional<std::int64_t>(itemId);
    c.itemUuid = itemUuid;
    c.fieldUuid = fieldUuid;
    c.value = trimmed;
    // One reading fills both columns, so a new row starts with equal created and updated times.
    const std::int64_t insertedAt = nowUtcMillis();
    c.createdAt = insertedAt;
    c.updatedAt = insertedAt;
    insert(connection(), c);
    return true;
}

std::map<std::int64_t, std::vector<ItemFieldLabelValue>>
ItemCustomFieldsDao::invoiceFieldsForItems(const std::vector<std::int64_t> &itemIds)
{
    std::map<std::int64_t, std::vector<ItemFieldLabelValue>> fields;
    // Without ids there would be no placeholders to put in the IN list, so the query is skipped.
    if (itemIds.empty())
        return fields;
    QString marks;
    SqlArgs args;
    for (const std::int64_t id : itemIds) {
        // One mark per id, joined by commas: three ids give "?,?,?". The arguments are added in
        // the same loop, which keeps their number equal to the marks.
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        args.emplace_back(static_cast<long long>(id));
    }
    const auto rows = connection().query(
        QStringLiteral("SELECT v.item_id AS item_id, d.name AS label, v.value AS value FROM "
                       "item_custom_field_values v JOIN item_custom_field_defs d ON d.uuid = "
                       "v.field_uuid WHERE v.item_id IN (") +
            marks +
            QStringLiteral(") AND v.deleted_at IS NULL AND d.deleted_at IS NULL AND "
                           "d.show_on_invoice = 1"),
        args);
    // An entry comes into being with an item's first row, so an item with no printable field has
    // no key in the map. Callers should look up with find rather than expect an empty list.
    for (const SqlRow &row : rows)
        fields[row.intValue(u"item_id")].push_back({row.text(u"label"), row.text(u"value")});
    return fields;
}

} // namespace tarsin
