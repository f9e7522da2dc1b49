/*
 * Reads and writes the catalogue's items, with deletion in two stages: a soft delete hides an
 * item, which can then be restored or, when nothing refers to it, purged. Restoring has a rule of
 * its own, since a live item may have taken the barcode while this one was hidden. The lists and
 * searches see live rows only.
 */
#include "items/items_dao.h"

#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/like_pattern.h"
#include "database/table_ops.h"
#include "shared/clock.h"

namespace tarsin {

QString ItemRestoreResult::message() const
{
    if (!clearedBarcode)
        return {};
    return QStringLiteral("Item restored without its barcode \u2014 \"") + *clearedBarcode +
           QStringLiteral("\" is already used by \"") + barcodeHolder + QStringLiteral("\".");
}

std::vector<Item> ItemsDao::getActiveItems()
{
    return connection().select<ItemsTable>(
        QStringLiteral("SELECT * FROM items WHERE deleted_at IS NULL ORDER BY name ASC"));
}

LiveQuery<std::vector<Item>> *ItemsDao::watchActiveItems(AppDatabase &db, QObject *parent)
{
    return db.watch([](Connection &c) { return ItemsDao(c).getActiveItems(); }, parent);
}

std::optional<Item> ItemsDao::getById(std::int64_t id)
{
    return fetchLive<ItemsTable>(connection(), id);
}

std::optional<Item> ItemsDao::getByIdAnyState(std::int64_t id)
{
    return fetchIncludingHidden<ItemsTable>(connection(), id);
}

std::optional<Item> ItemsDao::findByBarcode(const QString &barcode)
{
    return selectOne<ItemsTable>(
        connection(),
        QStringLiteral("SELECT * FROM items WHERE barcode = ? AND deleted_at IS NULL LIMIT 1"),
        {barcode});
}

// Uses the any-state look-up, so a hidden item still yields its uuid; an unknown id gives nullopt.
std::optional<QString> ItemsDao::itemUuidById(std::int64_t id)
{
    const auto item = getByIdAnyState(id);
    return item ? std::optional<QString>(item->uuid) : std::nullopt;
}

std::int64_t ItemsDao::insertItem(const ItemsCompanion &changes)
{
    return insert(connection(), changes);
}

bool ItemsDao::updateItem(std::int64_t id, ItemsCompanion changes)
{
    return updateLive(connection(), id, changes);
}

bool ItemsDao::softDelete(std::int64_t id)
{
    // The qualifier is required: inside the class the plain name finds this member and hides the
    // namespace function.
    return tarsin::softDelete(connection(), ItemsTable::info(), id);
}

ItemRestoreResult ItemsDao::restore(std::int64_t id)
{
    // The barcode check and the write share one transaction, so what the check found still holds
    // when the row comes back.
    return connection().transaction([&] {
        ItemRestoreResult result;
        const auto hidden = fetchHidden<ItemsTable>(connection(), id);
        // A live or unknown id returns the default result, with restored false and no barcode
        // cleared.
        if (!hidden)
            return result;
        if (hidden->barcode) {
            // Only live rows are searched, so a hit means another item took the barcode. If hidden
            // item 5 and live item 9 both have it, item 5 comes back without one and item 9 is
            // named as the holder.
            const auto holder = findByBarcode(*hidden->barcode);
            if (holder && holder->id != id) {
                result.clearedBarcode = hidden->barcode;
                result.barcodeHolder = holder->name;
            }
        }
        if (!result.clearedBarcode) {
            result.restored = tarsin::restore(connection(), ItemsTable::info(), id);
            return result;
        }
        // One statement, so the restored row never holds the barcode another live item has.
        result.restored = connection().execute(QStringLiteral("UPDATE items SET updated_at = ?, "
                                                              "deleted_at = NULL, barcode = NULL "
                                                              "WHERE id = ? AND deleted_at IS "
                                                              "NOT NULL"),
                                               {nowUtcMillis(), id}) > 0;
        return result;
    });
}

bool ItemsDao::purgeIfUnused(std::int64_t id)
{
    return purgeIfUnreferenced(connection(), ItemsTable::info(), id);
}

bool ItemsDao::updatePurchasePrice(std::int64_t id, std::int64_t pricePaise)
{
    ItemsCompanion changes;
    changes.purchasePricePaise = pricePaise;
    return updateLive(connection(), id, changes);
}

std::vector<Item> ItemsDao::searchByName(const QString &query)
{
    // The ESCAPE clause must match the escaping done by likeContaining; the C++ '\\' reaches SQL
    // as one backslash. The id settles ties between equal names, so the cut at kSearchLimit is
    // stable.
    return connection().select<ItemsTable>(
        QStringLiteral("SELECT * FROM items WHERE deleted_at IS NULL AND name LIKE ? ESCAPE '\\' "
                       "ORDER BY name, id LIMIT ?"),
        {likeContaining(query), kSearchLimit});
}

std::int64_t ItemsDao::countAllLinesOfItem(std::int64_t id)
{
    const SqlValue n = connection().queryValue(
        QStringLiteral("SELECT COUNT(*) AS n FROM invoice_lines WHERE item_id = ?"), {id});
    const auto *count = std::get_if<std::int64_t>(&n);
    return count ? *count : 0;
}

std::int64_t ItemsDao::countInvoicesWithItem(std::int64_t id)
{
    // An invoice with two live lines for the item counts once here but twice in
    // countAllLinesOfItem.
    const SqlValue n = connection().queryValue(
        QStringLiteral("SELECT COUNT(DISTINCT invoice_id) FROM invoice_lines WHERE item_id = ? "
                       "AND deleted_at IS NULL"),
        {id});
    const auto *count = std::get_if<std::int64_t>(&n);
    return count ? *count : 0;
}

} // namespace tarsin
