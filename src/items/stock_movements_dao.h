#pragma once

#include "database/dao_base.h"
#include "database/live_query.h"
#include "database/tables/item_tables.h"
#include "items/location_stock.h"

#include <QHash>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// The optional columns of one movement; absent ones are stored as NULL (created_at: now).
struct MovementDetails
{
    std::optional<QString> reason;
    std::optional<std::int64_t> createdAt;
    std::optional<QString> batchUuid;
    std::optional<QString> sourceInvoiceUuid;
    std::optional<QString> godownUuid;
};

// The stock ledger's table. Rows are only added: a correction is a new row of the opposite
// sign. Writers that change an item's stock go through StockLedger, never insertMovement alone.
class StockMovementsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    inline static const QString kSale = QStringLiteral("sale");
    inline static const QString kPurchase = QStringLiteral("purchase");
    inline static const QString kAdjustment = QStringLiteral("adjustment");
    inline static const QString kOpening = QStringLiteral("opening");

    // Stores the row as given (any sign, zero included); returns its id.
    std::int64_t insertMovement(std::int64_t baseQuantityMilli, const QString &itemUuid,
                                const QString &movementType, const MovementDetails &details = {});

    // The item's live movements, newest first (created_at, then id).
    std::vector<StockMovement> movementsOfItem(const QString &itemUuid);
    static LiveQuery<std::vector<StockMovement>> *
    watchMovementsOfItem(AppDatabase &db, const QString &itemUuid, QObject *parent = nullptr);

    // Sums of the live movements per location. What names no location, the opening stock
    // included, is at the live location marked default; only while there is none is it kept
    // under no location.
    LocationStock stockByLocation(const QString &itemUuid, std::int64_t openingStockMilli);
    // Its statement, for comparison with the bare engine.
    static const QString &stockByLocationSql();
    // Both read the sums the book keeps per item and place (kept_balances.h), never the
    // movements themselves.
    // Every live item's stock by location, by item uuid, with the opening stock the item
    // stores: the figures stockByLocation gives each one, from one read of the kept sums.
    QHash<QString, LocationStock> stockByLocationOfEveryItem();
    // Its statement: item, location ('' for none), sum, grouped by item.
    static const QString &stockByLocationOfEveryItemSql();

    // Moves a quantity between two locations: two movements that cancel out, one
    // transaction, the item row untouched. Refused (InvalidStateError) when the from location
    // holds less than the quantity.
    void transferStock(const QString &fromUuid, const QString &fromName, const QString &itemUuid,
                       std::int64_t movementQtyMilli, const QString &toUuid, const QString &toName);

    // One adjustment of a live goods item, in one transaction; the new movement's id, or -1
    // when no live goods item has that uuid (nothing is written then). A reduction that would
    // take its location below zero is refused (InvalidStateError).
    std::int64_t applyAdjustment(const QString &itemUuid, std::int64_t deltaMilli,
                                 const QString &reasonText, std::int64_t dateMillis,
                                 const std::optional<QString> &batchUuid,
                                 const std::optional<QString> &godownUuid);

private:
    // Throws InvalidStateError naming the place when it holds less than `takenMilli`.
    void refuseBelowZero(const QString &itemUuid, const std::optional<QString> &godownUuid,
                         std::int64_t takenMilli);
};

} // namespace tarsin
