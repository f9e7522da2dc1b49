/*
 * Lists, counts and updates the units of serial-tracked items; the lists, look-ups and counts skip
 * soft-deleted rows. A unit is inserted in stock for a purchase, then its status moves as bills
 * are saved, deleted or restored, with sale_invoice_uuid tying it to its sale. Releasing a deleted
 * sale keeps that link so that a restore can find the units, while a return to stock clears it.
 * Each status change also stamps updated_at.
 */
#include "items/item_serials_dao.h"

#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "shared/clock.h"

namespace tarsin {

namespace {

// Status sorts as text, so in-stock units come first, then returned, then sold. The id settles
// ties between equal numbers. The leading space is needed because this is appended straight to a
// WHERE clause.
const QString kListOrder = QStringLiteral(" ORDER BY status ASC, serial_no ASC, id ASC");

} // namespace

std::vector<ItemSerial> ItemSerialsDao::serialsOfItem(std::int64_t itemId)
{
    return connection().select<ItemSerialsTable>(
        QStringLiteral("SELECT * FROM item_serials WHERE item_id = ? AND deleted_at IS NULL") +
            kListOrder,
        {itemId});
}

LiveQuery<std::vector<ItemSerial>> *
ItemSerialsDao::watchSerialsOfItem(AppDatabase &db, std::int64_t itemId, QObject *parent)
{
    // The item id is captured by value because the query runs again after this call has returned.
    return db.watch([itemId](Connection &c) { return ItemSerialsDao(c).serialsOfItem(itemId); },
                    parent);
}

// A unit naming a soft-deleted sale is still offered, since only an invoice with a NULL deleted_at
// excludes it. A unit with no sale passes too, because the subquery finds no match for a NULL
// uuid.
std::vector<ItemSerial> ItemSerialsDao::inStockSerialsOfItem(std::int64_t itemId)
{
    return connection().select<ItemSerialsTable>(
        // A serial still named by a live sale stays off the list even where its status lags.
        QStringLiteral("SELECT * FROM item_serials WHERE item_id = ? AND deleted_at IS NULL AND "
                       "status = 'in_stock' AND NOT EXISTS (SELECT 1 FROM invoices i WHERE "
                       "i.uuid = item_serials.sale_invoice_uuid AND i.deleted_at IS NULL)") +
            kListOrder,
        {itemId});
}

std::vector<ItemSerial> ItemSerialsDao::soldSerialsOfItem(std::int64_t itemId)
{
    return connection().select<ItemSerialsTable>(
        QStringLiteral("SELECT * FROM item_serials WHERE item_id = ? AND deleted_at IS NULL AND "
                       "status = 'sold'") +
            kListOrder,
        {itemId});
}

std::vector<ItemSerial> ItemSerialsDao::serialsOfPurchase(std::int64_t itemId,
                                                          const QString &purchaseUuid)
{
    // Sorted by id alone, since ids follow the order of insertion, which the shared list order
    // would lose.
    return connection().select<ItemSerialsTable>(
        QStringLiteral("SELECT * FROM item_serials WHERE item_id = ? AND source_purchase_uuid = ? "
                       "AND deleted_at IS NULL ORDER BY id ASC"),
        {itemId, purchaseUuid});
}

// Goes by status alone and does not look at invoices, so a unit that inStockSerialsOfItem holds
// back for a live sale is still counted here.
std::int64_t ItemSerialsDao::countInStock(std::int64_t itemId)
{
    const SqlValue n = connection().queryValue(
        QStringLiteral("SELECT COUNT(*) AS n FROM item_serials WHERE item_id = ? AND status = "
                       "'in_stock' AND deleted_at IS NULL"),
        {itemId});
    // A result that is not an integer becomes zero instead of an exception, which std::get would
    // throw.
    const auto *count = std::get_if<std::int64_t>(&n);
    return count ? *count : 0;
}

std::optional<ItemSerial> ItemSerialsDao::findSerialByNumber(std::int64_t itemId,
                                                             const QString &serialNo)
{
    return selectOne<ItemSerialsTable>(
        connection(),
        QStringLiteral("SELECT * FROM item_serials WHERE item_id = ? AND serial_no = ? AND "
                       "deleted_at IS NULL LIMIT 1"),
        {itemId, serialNo});
}

std::optional<ItemSerial> ItemSerialsDao::getSerialByUuid(const QString &uuid)
{
    return selectOne<ItemSerialsTable>(
        connection(),
        QStringLiteral("SELECT * FROM item_serials WHERE uuid = ? AND deleted_at IS NULL"), {uuid});
}

ItemSerial ItemSerialsDao::insertSerial(std::int64_t itemId, const std::optional<QString> &itemUuid,
                                        const QString &serialNo,
                                        const std::optional<QString> &purchaseUuid)
{
    ItemSerialsCompanion c;
    c.itemId = itemId;
    c.itemUuid = itemUuid;
    c.serialNo = serialNo;
    c.status = kInStock;
    c.sourcePurchaseUuid = purchaseUuid;
    const std::int64_t id = insert(connection(), c);
    // Read back by id so that the caller gets the whole stored row. The dereference relies on the
    // row just inserted being there.
    return *fetchIncludingHidden<ItemSerialsTable>(connection(), id);
}

// Overwrites the uuid of an earlier sale, so releasing or restoring that earlier sale no longer
// touches the unit.
void ItemSerialsDao::markSerialSold(const QString &serialUuid, const QString &saleUuid)
{
    connection().execute(QStringLiteral("UPDATE item_serials SET status = 'sold', "
                                        "sale_invoice_uuid = ?, updated_at = ? WHERE uuid = ? AND "
                                        "deleted_at IS NULL"),
                         {saleUuid, nowUtcMillis(), serialUuid});
}

// If the sale uuid stayed, remarkSerialsOfSale would mark the unit sold again when that sale is
// restored.
void ItemSerialsDao::returnSerialToStock(const QString &serialUuid)
{
    connection().execute(QStringLiteral("UPDATE item_serials SET status = 'in_stock', "
                                        "sale_invoice_uuid = NULL, updated_at = ? WHERE uuid = ? "
                                        "AND deleted_at IS NULL"),
                         {nowUtcMillis(), serialUuid});
}

// The purchase link stays, so serialsOfPurchaseNotInStock reports the unit from now on.
void ItemSerialsDao::markSerialReturned(const QString &serialUuid)
{
    connection().execute(QStringLiteral("UPDATE item_serials SET status = 'returned', "
                                        "updated_at = ? WHERE uuid = ? AND deleted_at IS NULL"),
                         {nowUtcMillis(), serialUuid});
}

// Only units still marked sold are released; one since marked returned keeps its status. The
// released units still name the sale, so inStockSerialsOfItem lists them only once the invoice
// itself is soft-deleted.
void ItemSerialsDao::releaseSerialsOfSale(const QString &saleUuid)
{
    connection().execute(QStringLiteral("UPDATE item_serials SET status = 'in_stock', "
                                        "updated_at = ? WHERE sale_invoice_uuid = ? AND status = "
                                        "'sold' AND deleted_at IS NULL"),
                         {nowUtcMillis(), saleUuid});
}

// A unit sold on another bill in the meantime carries that bill's uuid and is not matched, so the
// restored sale does not take it back.
void ItemSerialsDao::remarkSerialsOfSale(const QString &saleUuid)
{
    connection().execute(QStringLiteral("UPDATE item_serials SET status = 'sold', updated_at = ? "
                                        "WHERE sale_invoice_uuid = ? AND status = 'in_stock' AND "
                                        "deleted_at IS NULL"),
                         {nowUtcMillis(), saleUuid});
}

std::vector<ItemSerial> ItemSerialsDao::serialsOfPurchaseNotInStock(const QString &purchaseUuid)
{
    // IS NOT also matches a NULL status, which a plain <> comparison would silently leave out.
    return connection().select<ItemSerialsTable>(
        QStringLiteral("SELECT * FROM item_serials WHERE source_purchase_uuid = ? AND deleted_at "
                       "IS NULL AND status IS NOT 'in_stock'") +
            kListOrder,
        {purchaseUuid});
}

// Pass the same instant to restoreSerialsOfPurchase later, since it finds the units by an equal
// deleted_at.
void ItemSerialsDao::softDeleteSerialsOfPurchase(const QString &purchaseUuid, std::int64_t instant)
{
    softDeleteRowsOf(connection(), ItemSerialsTable::info(), "source_purchase_uuid", purchaseUuid,
                     instant);
}

void ItemSerialsDao::restoreSerialsOfPurchase(const QString &purchaseUuid, std::int64_t deletedAt)
{
    connection().execute(QStringLiteral("UPDATE item_serials SET deleted_at = NULL, status = "
                                        "'in_stock', updated_at = ? WHERE source_purchase_uuid = ? "
                                        "AND deleted_at = ?"),
                         {nowUtcMillis(), purchaseUuid, deletedAt});
}

int ItemSerialsDao::setStatusOfOldest(int count, const QString &fromStatus, std::int64_t itemId,
                                      const QString &toStatus)
{
    // SQLite reads a negative LIMIT as no limit, so without this guard a count of -1 would move
    // every matching unit.
    if (count < 1)
        return 0;
    const auto rows = connection().query(
        QStringLiteral("SELECT id FROM item_serials WHERE item_id = ? AND status = ? AND "
                       "deleted_at IS NULL ORDER BY id ASC LIMIT ?"),
        {itemId, fromStatus, count});
    // Read once, so that units moved together carry the same updated_at.
    const std::int64_t now = nowUtcMillis();
    // A move to sold leaves the sale link as it is; a move to another status clears it, so that no
    // sale can later claim the unit through remarkSerialsOfSale.
    const QString sql = toStatus == kSold
                            ? QStringLiteral("UPDATE item_serials SET status = ?, updated_at = ? "
                                             "WHERE id = ?")
                            : QStringLiteral("UPDATE item_serials SET status = ?, updated_at = ?, "
                                             "sale_invoice_uuid = NULL WHERE id = ?");
    for (const SqlRow &row : rows)
        connection().execute(sql, {toStatus, now, row.intValue(u"id")});
    // Can be less than count: asked for 3 with only 2 matching units, it moves both and returns 2.
    return static_cast<int>(rows.size());
}

} // namespace tarsin
