/*
 * Writes stock movement rows and works out how much of an item lies at each location. Lists of
 * movements are read from stock_movements, while location figures come from the sums in
 * kept_stock_by_location plus the opening stock on the item row. Stock that names no location
 * counts at the default one, and stockByLocation, stockByLocationOfEveryItem and refuseBelowZero
 * each resolve that default with the same query, so a change to the rule must reach all three.
 * transferStock and applyAdjustment run refuseBelowZero and then write, inside one transaction, so
 * the check and the write see the same stock.
 */
#include "items/stock_movements_dao.h"

#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/sql_cursor.h"
#include "items/stock_ledger.h"
#include "shared/invalid_argument_error.h"
#include "shared/money_format.h"
#include "shared/user_facing_error.h"

namespace tarsin {

std::int64_t StockMovementsDao::insertMovement(std::int64_t baseQuantityMilli,
                                               const QString &itemUuid, const QString &movementType,
                                               const MovementDetails &details)
{
    StockMovementsCompanion c;
    c.itemUuid = itemUuid;
    c.baseQuantityMilli = baseQuantityMilli;
    c.movementType = movementType;
    c.sourceInvoiceUuid = details.sourceInvoiceUuid;
    c.reason = details.reason;
    c.batchUuid = details.batchUuid;
    c.godownUuid = details.godownUuid;
    // Assigned only when the caller gives a date; otherwise the companion keeps its own initial
    // value for the column.
    if (details.createdAt)
        c.createdAt = *details.createdAt;
    return insert(connection(), c);
}

std::vector<StockMovement> StockMovementsDao::movementsOfItem(const QString &itemUuid)
{
    // Adjustments carry a date chosen by the caller, so rows can share a created_at; the id then
    // puts the later insert first.
    return connection().select<StockMovementsTable>(
        QStringLiteral("SELECT * FROM stock_movements WHERE item_uuid = ? AND deleted_at IS NULL "
                       "ORDER BY created_at DESC, id DESC"),
        {itemUuid});
}

LiveQuery<std::vector<StockMovement>> *
StockMovementsDao::watchMovementsOfItem(AppDatabase &db, const QString &itemUuid, QObject *parent)
{
    // The query can run after this call has returned, so it holds its own copy of itemUuid and
    // builds a DAO on the connection it is handed.
    return db.watch(
        [itemUuid](Connection &c) { return StockMovementsDao(c).movementsOfItem(itemUuid); },
        parent);
}

const QString &StockMovementsDao::stockByLocationSql()
{
    // The table marks "no location" with an empty string; NULLIF turns that into NULL, so optText
    // yields nullopt, the key for unplaced stock.
    static const QString sql =
        QStringLiteral("SELECT NULLIF(godown_uuid, '') AS g, quantity_milli AS s FROM "
                       "kept_stock_by_location WHERE item_uuid = ?");
    return sql;
}

LocationStock StockMovementsDao::stockByLocation(const QString &itemUuid,
                                                 std::int64_t openingStockMilli)
{
    LocationStock stock;
    const auto rows = connection().query(stockByLocationSql(), {itemUuid});
    for (const SqlRow &row : rows)
        stock[row.optText(u"g")] = row.intValue(u"s");
    // The += creates the nullopt entry when no kept row did, so the opening stock counts even for
    // an item without movements.
    stock[std::nullopt] += openingStockMilli;
    // Stock that names no location (the opening stock, bills without one, rows from peers) is
    // at the location marked default: there is no second, unnamed place.
    const auto fallback = connection().queryOne(
        QStringLiteral("SELECT uuid FROM godowns WHERE deleted_at IS NULL AND is_default = 1 "
                       "ORDER BY id LIMIT 1"));
    // Example: opening stock 5000, unplaced rows 2000 and 1000 at the default location make 7000
    // under nullopt, then 8000 at the default. The erase has to follow the addition, or the 7000
    // would be lost; without the erase it would be counted twice. With no default location the
    // nullopt entry stays, even at zero.
    if (fallback) {
        stock[fallback->text(u"uuid")] += stock[std::nullopt];
        stock.erase(std::nullopt);
    }
    return stock;
}

const QString &StockMovementsDao::stockByLocationOfEveryItemSql()
{
    // The empty location is left as it is here; stockByLocationOfEveryItem tests for it while
    // reading.
    static const QString sql =
        QStringLiteral("SELECT item_uuid, godown_uuid, quantity_milli FROM kept_stock_by_location");
    return sql;
}

// Works in two passes. The first gives each live item an entry with its opening stock, so items
// without kept rows appear too; the second adds the kept sums and skips items the first did not
// enter. Unplaced stock goes straight to the default location, so no merge step follows as in
// stockByLocation.
QHash<QString, LocationStock> StockMovementsDao::stockByLocationOfEveryItem()
{
    const auto fallback = connection().queryOne(
        QStringLiteral("SELECT uuid FROM godowns WHERE deleted_at IS NULL AND is_default = 1 "
                       "ORDER BY id LIMIT 1"));
    const std::optional<QString> unplaced =
        fallback ? std::optional<QString>(fallback->text(u"uuid")) : std::nullopt;
    QHash<QString, LocationStock> stock;
    connection().eachRow(
        QStringLiteral("SELECT uuid, opening_stock_milli FROM items WHERE deleted_at IS NULL"), {},
        [&](const SqlCursor &row) { stock[row.textAt(0)][unplaced] = row.intAt(1); });
    // The rows come grouped by item: one look-up per item, not per location.
    LocationStock *current = nullptr;
    std::optional<QByteArray> currentUuid;
    connection().eachRow(stockByLocationOfEveryItemSql(), {}, [&](const SqlCursor &row) {
        const QByteArrayView uuid = row.utf8At(0);
        // A look-up happens only when the uuid differs from the previous row's. Rows out of order
        // would cost more look-ups but give the same sums.
        if (!currentUuid || uuid != *currentUuid) {
            // Copied, because the uuid must still be there to compare with the next row.
            currentUuid = uuid.toByteArray();
            const auto it = stock.find(QString::fromUtf8(uuid));
            current = it == stock.end() ? nullptr : &it.value();
        }
        if (!current)
            return; // a deleted item's movements
        const std::optional<QString> place =
            row.utf8At(1).isEmpty() ? unplaced : std::optional<QString>(row.textAt(1));
        (*current)[place] += row.intAt(2);
    });
    return stock;
}

// Compares what a place holds with what is to be taken and throws when it is too little. It writes
// nothing, so callers must run it before their insert and in the same transaction.
void StockMovementsDao::refuseBelowZero(const QString &itemUuid,
                                        const std::optional<QString> &godownUuid,
                                        std::int64_t takenMilli)
{
    // Nothing taken means nothing to check; callers pass the amount as a positive number.
    if (takenMilli <= 0)
        return;
    // No location named: the default one, or no place at all while no location is kept.
    const auto fallback = connection().queryOne(
        QStringLiteral("SELECT uuid FROM godowns WHERE deleted_at IS NULL AND is_default = 1 "
                       "ORDER BY id LIMIT 1"));
    const std::optional<QString> unplaced =
        fallback ? std::optional<QString>(fallback->text(u"uuid")) : std::nullopt;
    // Naming the default location and naming none give the same place, so both are checked against
    // the same figure.
    const std::optional<QString> place = godownUuid ? godownUuid : unplaced;
    // What stockByLocation gives the place, from the item's kept rows: the place's own, and
    // at the default place also the opening stock and what names no location.
    const bool holdsUnplaced = place == unplaced;
    // ?3 is 1 when the place also holds unplaced stock. Example: with opening stock 5000, unplaced
    // rows 2000 and own rows 1000, the default place holds 8000, while another place with own rows
    // of 1000 holds just 1000. When there is no place at all, the ?3 branch alone brings in the
    // unplaced rows. COALESCE makes the sum 0 for an item without kept rows.
    const auto item = connection().queryOne(
        QStringLiteral("SELECT unit, CASE WHEN ?3 THEN opening_stock_milli ELSE 0 END + (SELECT "
                       "COALESCE(SUM(quantity_milli), 0) FROM kept_stock_by_location WHERE "
                       "item_uuid = ?1 AND (godown_uuid = ?2 OR (?3 AND godown_uuid = ''))) AS "
                       "held FROM items WHERE uuid = ?1"),
        {itemUuid, place.value_or(QString()), holdsUnplaced ? 1LL : 0LL});
    // An unknown item is left to the caller: transferStock has already looked it up, and
    // applyAdjustment answers with -1.
    if (!item)
        return;
    const std::int64_t held = item->intValue(u"held");
    // Taking exactly what is held is allowed and leaves zero.
    if (held >= takenMilli)
        return;
    // The name is needed only for the message, so it is looked up only once the refusal is
    // certain.
    const auto named =
        place ? connection().queryOne(QStringLiteral("SELECT name FROM godowns WHERE uuid = ?"),
                                      {*place})
              : std::nullopt;
    const QString where = named ? named->text(u"name") : QStringLiteral("The default location");
    const QString unit = QLatin1Char(' ') + item->text(u"unit");
    throw InvalidStateError(where + QStringLiteral(" holds ") + formatQuantity(held) + unit +
                            QStringLiteral(": it cannot give ") + formatQuantity(takenMilli) +
                            unit + QStringLiteral(". Stock at a location never goes below zero."));
}

// Writes through insertMovement and not StockLedger, because the two rows cancel out: the item's
// total stays the same and only its split between locations changes. The two names are used only
// in the reason texts.
void StockMovementsDao::transferStock(const QString &fromUuid, const QString &fromName,
                                      const QString &itemUuid, std::int64_t movementQtyMilli,
                                      const QString &toUuid, const QString &toName)
{
    // A negative quantity would reverse the transfer and also slip past refuseBelowZero, which
    // returns at once for amounts of zero or less.
    if (movementQtyMilli < 1) {
        throw InvalidArgumentError(QStringLiteral("movementQtyMilli"),
                                   QString::number(movementQtyMilli),
                                   QStringLiteral("must be positive"));
    }
    // Within one location the two rows would cancel out and move nothing.
    if (fromUuid == toUuid) {
        throw InvalidArgumentError(QStringLiteral("toUuid"), toUuid,
                                   QStringLiteral("A transfer needs two different locations."));
    }
    connection().transaction([&] {
        // Read inside the transaction: the item may have been deleted or turned into a service
        // since the screen listed it.
        const auto item = connection().queryOne(
            QStringLiteral("SELECT is_service, deleted_at FROM items WHERE uuid = ?"), {itemUuid});
        // The test is whether deleted_at has a value, not what the value is.
        if (!item || item->optInt(u"deleted_at"))
            throw InvalidStateError(QStringLiteral("This item is no longer in the catalogue."));
        if (item->intValue(u"is_service") != 0)
            throw InvalidStateError(QStringLiteral("A service has no stock to transfer."));
        // Has to come before the first insert, which would already lower the figure it reads. Only
        // the source is checked, since the destination gains stock.
        refuseBelowZero(itemUuid, fromUuid, movementQtyMilli);
        // Neither half sets createdAt, batchUuid or sourceInvoiceUuid. For a quantity of 2500 the
        // source gets a row of -2500 and the destination one of +2500.
        MovementDetails leaving;
        leaving.godownUuid = fromUuid;
        leaving.reason = QStringLiteral("Transfer to ") + toName;
        insertMovement(-movementQtyMilli, itemUuid, kAdjustment, leaving);
        MovementDetails arriving;
        arriving.godownUuid = toUuid;
        arriving.reason = QStringLiteral("Transfer from ") + fromName;
        insertMovement(movementQtyMilli, itemUuid, kAdjustment, arriving);
    });
}

std::int64_t StockMovementsDao::applyAdjustment(const QString &itemUuid, std::int64_t deltaMilli,
                                                const QString &reasonText, std::int64_t dateMillis,
                                                const std::optional<QString> &batchUuid,
                                                const std::optional<QString> &godownUuid)
{
    return connection().transaction([&]() -> std::int64_t {
        // Only a reduction can take a location below zero. The sign is turned for the check: a
        // delta of -2500 asks whether 2500 can be taken.
        if (deltaMilli < 0)
            refuseBelowZero(itemUuid, godownUuid, -deltaMilli);
        // Goes through StockLedger, unlike a transfer, because an adjustment changes the item's
        // total.
        StockChange change;
        change.item = StockItemRef::byUuid(itemUuid);
        change.deltaMilli = deltaMilli;
        change.movementType = kAdjustment;
        change.details.reason = reasonText;
        change.details.createdAt = dateMillis;
        change.details.batchUuid = batchUuid;
        change.details.godownUuid = godownUuid;
        // An empty result from the ledger becomes -1, which callers must tell apart from a
        // movement id.
        return StockLedger(connection()).apply(change).value_or(-1);
    });
}

} // namespace tarsin
