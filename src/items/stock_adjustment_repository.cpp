#include "items/stock_adjustment_repository.h"

#include "database/app_database.h"
#include "items/item_errors.h"
#include "items/stock_movements_dao.h"
#include "safety/fy_lock_guard.h"

namespace tarsin {

StockAdjustmentRepository::StockAdjustmentRepository(AppDatabase &db)
    : m_db(db)
{
}

QFuture<std::int64_t>
StockAdjustmentRepository::adjust(const Item &item, StockAdjustmentDirection direction,
                                  std::int64_t quantityMilli, bool inSecondaryUnit,
                                  StockAdjustmentReason reason, const QString &note,
                                  std::int64_t dateMillis, const std::optional<QString> &batchUuid,
                                  const std::optional<QString> &godownUuid)
{
    return m_db.transaction([=](Connection &c) {
        FyLockGuard::assertDateOpen(c, dateMillis);
        const std::int64_t delta =
            adjustmentDeltaMilli(item, direction, quantityMilli, inSecondaryUnit);
        if (delta == 0)
            throw EmptyAdjustmentException();
        return StockMovementsDao(c).applyAdjustment(item.uuid, delta,
                                                    adjustmentReasonText(reason, note), dateMillis,
                                                    batchUuid, godownUuid);
    });
}

} // namespace tarsin
