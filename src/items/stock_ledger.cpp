/*
 * Applies one stock change as up to three writes: the item's stock figure, the batch quantity if a
 * batch is named, and the movement. The item update runs first and decides whether the others
 * happen, so a change that matches no item leaves no trace.
 */
#include "items/stock_ledger.h"

#include "database/connection.h"
#include "items/item_batches_dao.h"

namespace tarsin {

namespace {

QString incrementSql(bool byId, bool requireLive)
{
    // Stock is a figure worked out from the movements, not an edit of the item: the item's
    // version (updated_at) stays, so that a sale never outweighs an edit made elsewhere.
    QString sql =
        QStringLiteral("UPDATE items SET current_stock_milli = current_stock_milli + ? WHERE ");
    sql += byId ? QStringLiteral("id = ?") : QStringLiteral("uuid = ?");
    sql += QStringLiteral(" AND is_service = 0");
    if (requireLive)
        sql += QStringLiteral(" AND deleted_at IS NULL");
    return sql + QStringLiteral(" RETURNING uuid");
}

} // namespace

StockLedger::StockLedger(Connection &connection)
    : m_connection(connection)
{
}

std::optional<std::int64_t> StockLedger::apply(const StockChange &change)
{
    // The four texts are built once, on the first call, and shared by all ledgers.
    static const QString sqlByIdLive = incrementSql(true, true);
    static const QString sqlByIdAny = incrementSql(true, false);
    static const QString sqlByUuidLive = incrementSql(false, true);
    static const QString sqlByUuidAny = incrementSql(false, false);

    const bool byId = change.item.id.has_value();
    // The id wins when both keys are set; with neither there is nothing to match.
    if (!byId && !change.item.uuid)
        return std::nullopt;
    const QString &sql = byId ? (change.requireLiveItem ? sqlByIdLive : sqlByIdAny)
                              : (change.requireLiveItem ? sqlByUuidLive : sqlByUuidAny);
    const SqlArg key =
        byId ? SqlArg(static_cast<long long>(*change.item.id)) : SqlArg(*change.item.uuid);
    // The arguments follow the order of the placeholders: the change, then the key.
    const auto updated = m_connection.query(sql, {static_cast<long long>(change.deltaMilli), key});
    // No row comes back for a service, or for a deleted item when a live one is required.
    // Returning here keeps the batch and the movements untouched.
    if (updated.empty())
        return std::nullopt;
    // Taken from the updated row, because a caller that refers to the item by id does not supply
    // the uuid that the movement needs.
    const QString itemUuid = updated.front().text(u"uuid");
    if (change.details.batchUuid)
        ItemBatchesDao(m_connection).adjustBatchQty(*change.details.batchUuid, change.deltaMilli);
    return StockMovementsDao(m_connection)
        .insertMovement(change.deltaMilli, itemUuid, change.movementType, change.details);
}

} // namespace tarsin
