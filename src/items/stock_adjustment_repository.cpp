/*
 * Saves a manual stock adjustment inside one database transaction. The date is checked against
 * closed years first, then the signed change is computed and refused when it is 0. For a
 * serial-tracked item the picked serials are checked and marked before the movement is written, so
 * the serials and the stock figure change together.
 */
#include "items/stock_adjustment_repository.h"

#include "database/app_database.h"
#include "items/item_errors.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "items/stock_movements_dao.h"
#include "safety/fy_lock_guard.h"

#include <QSet>

namespace tarsin {

StockAdjustmentRepository::StockAdjustmentRepository(AppDatabase &db)
    : m_db(db)
{
}

QFuture<std::int64_t> StockAdjustmentRepository::adjust(
    const Item &item, StockAdjustmentDirection direction, std::int64_t quantityMilli,
    bool inSecondaryUnit, StockAdjustmentReason reason, const QString &note,
    std::int64_t dateMillis, const std::optional<QString> &batchUuid,
    const std::optional<QString> &godownUuid, const QStringList &serialUuids)
{
    // The lambda copies the arguments, because the result is a future and the caller's references
    // need not outlive the call.
    return m_db.transaction([=](Connection &c) {
        FyLockGuard::assertDateOpen(c, dateMillis);
        const std::int64_t delta =
            adjustmentDeltaMilli(item, direction, quantityMilli, inSecondaryUnit);
        if (delta == 0)
            throw EmptyAdjustmentException();
        // Read again: tracking may have been switched on since the dialog opened.
        const auto stored = ItemsDao(c).getById(item.id);
        const bool tracked = stored && stored->trackSerials && !stored->isService;
        // The row just read is passed on, not the caller's item, so the serial checks use the
        // stored name and id.
        if (tracked)
            takeSerialsOut(c, *stored, delta, serialUuids);
        return StockMovementsDao(c).applyAdjustment(item.uuid, delta,
                                                    adjustmentReasonText(reason, note), dateMillis,
                                                    batchUuid, godownUuid);
    });
}

// Checks everything before the first write. The change is never 0 here, since adjust() has refused
// that already.
void StockAdjustmentRepository::takeSerialsOut(Connection &c, const Item &item,
                                               std::int64_t deltaMilli,
                                               const QStringList &serialUuids)
{
    const QString name = QLatin1Char('"') + item.name + QLatin1Char('"');
    if (deltaMilli > 0) {
        throw SerialAdjustmentException(
            name + QStringLiteral(" is serial-tracked: new units come in on a purchase bill, "
                                  "with one serial number per unit."));
    }
    // A change of -2000 needs 2 serials; -1500 leaves a remainder of 500 and is refused.
    const std::int64_t units = -deltaMilli / 1000;
    if (-deltaMilli % 1000 != 0) {
        throw SerialAdjustmentException(name +
                                        QStringLiteral(" is serial-tracked: reduce it by whole "
                                                       "units, one serial each."));
    }
    // The set drops repeats, so one serial picked twice counts once and cannot stand for two
    // units.
    const QSet<QString> picked(serialUuids.begin(), serialUuids.end());
    ItemSerialsDao serials(c);
    std::int64_t fitting = 0;
    for (const QString &uuid : picked) {
        const auto serial = serials.getSerialByUuid(uuid);
        if (serial && serial->itemId == item.id && serial->status == ItemSerialsDao::kInStock)
            ++fitting;
    }
    // Both counts are needed: for 2 units, three picks of which two fit pass the first test and
    // fail the second. Together they prove that each picked serial exists, belongs to this item
    // and is in stock.
    if (fitting != units || std::int64_t(picked.size()) != units) {
        throw SerialAdjustmentException(QStringLiteral("Pick the ") + QString::number(units) +
                                        QStringLiteral(" in-stock serial(s) of ") + name +
                                        QStringLiteral(" that this reduction removes."));
    }
    // Reached only when the whole selection fits, so no serial is marked for a selection that is
    // refused.
    for (const QString &uuid : picked)
        serials.markSerialReturned(uuid);
}

} // namespace tarsin
