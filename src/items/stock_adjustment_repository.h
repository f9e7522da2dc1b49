#pragma once

#include "database/tables/item_tables.h"
#include "items/stock_adjustment.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarsin {

class AppDatabase;
class Connection;

// Manual stock corrections: one "adjustment" movement and the item's stock in one
// transaction, refused in a closed financial year and when nothing would change.
class StockAdjustmentRepository final
{
public:
    explicit StockAdjustmentRepository(AppDatabase &db);

    // The new movement's id, or -1 when no live goods item matched (nothing written).
    // EmptyAdjustmentException when the change comes to 0; ClosedFinancialYearException for
    // a date in a closed year.
    // A serial-tracked item's units leave only by the serials named in `serialUuids` (one
    // in-stock serial per unit, marked out of stock), and never come in here: new units and
    // their serial numbers come in on a purchase bill (SerialAdjustmentException otherwise).
    QFuture<std::int64_t> adjust(const Item &item, StockAdjustmentDirection direction,
                                 std::int64_t quantityMilli, bool inSecondaryUnit,
                                 StockAdjustmentReason reason, const QString &note,
                                 std::int64_t dateMillis, const std::optional<QString> &batchUuid,
                                 const std::optional<QString> &godownUuid,
                                 const QStringList &serialUuids = {});

private:
    static void takeSerialsOut(Connection &c, const Item &item, std::int64_t deltaMilli,
                               const QStringList &serialUuids);

    AppDatabase &m_db;
};

} // namespace tarsin
