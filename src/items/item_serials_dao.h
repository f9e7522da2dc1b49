#pragma once

#include "database/dao_base.h"
#include "database/live_query.h"
#include "database/tables/item_tables.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// item_serials: one row per unit of a serial-tracked item, and every status change that bills
// cause ("in_stock", "sold", "returned"). Lists are ordered by status, number, then id.
class ItemSerialsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    inline static const QString kInStock = QStringLiteral("in_stock");
    inline static const QString kSold = QStringLiteral("sold");
    inline static const QString kReturned = QStringLiteral("returned");

    std::vector<ItemSerial> serialsOfItem(std::int64_t itemId);
    static LiveQuery<std::vector<ItemSerial>> *
    watchSerialsOfItem(AppDatabase &db, std::int64_t itemId, QObject *parent = nullptr);
    std::vector<ItemSerial> inStockSerialsOfItem(std::int64_t itemId);
    std::vector<ItemSerial> soldSerialsOfItem(std::int64_t itemId);
    std::int64_t countInStock(std::int64_t itemId);
    // The live units of the item that a purchase captured, in the order it captured them.
    std::vector<ItemSerial> serialsOfPurchase(std::int64_t itemId, const QString &purchaseUuid);
    std::optional<ItemSerial> findSerialByNumber(std::int64_t itemId, const QString &serialNo);
    std::optional<ItemSerial> getSerialByUuid(const QString &uuid);

    // A unit captured by a purchase bill, in stock.
    ItemSerial insertSerial(std::int64_t itemId, const std::optional<QString> &itemUuid,
                            const QString &serialNo, const std::optional<QString> &purchaseUuid);

    // Sale saved: the picked unit leaves with the sale, whatever its status was.
    void markSerialSold(const QString &serialUuid, const QString &saleUuid);
    // Credit note saved: a sold unit comes back into stock and forgets its sale.
    void returnSerialToStock(const QString &serialUuid);
    // Debit note saved: an in-stock unit goes back to the vendor.
    void markSerialReturned(const QString &serialUuid);

    // Sale deleted / restored: its sold units go back to stock / are sold again. The sale's
    // uuid stays on the rows so that a restore finds them.
    void releaseSerialsOfSale(const QString &saleUuid);
    void remarkSerialsOfSale(const QString &saleUuid);

    // A purchase may be deleted or edited only while all its units are in stock.
    std::vector<ItemSerial> serialsOfPurchaseNotInStock(const QString &purchaseUuid);
    void softDeleteSerialsOfPurchase(const QString &purchaseUuid, std::int64_t instant);
    // Brings back only the units deleted with the purchase, at exactly that instant.
    void restoreSerialsOfPurchase(const QString &purchaseUuid, std::int64_t deletedAt);

    // Credit and debit notes do not record their units: undoing one moves the oldest units of
    // the item with the from-status. Returns how many changed.
    int setStatusOfOldest(int count, const QString &fromStatus, std::int64_t itemId,
                          const QString &toStatus);
};

} // namespace tarsin
