#pragma once

#include "database/dao_base.h"
#include "database/live_query.h"
#include "database/tables/item_tables.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// What restoring a hidden item did. A barcode that another live item took meanwhile is not
// restored with the item, so no two live items ever share one.
struct ItemRestoreResult
{
    bool restored = false;
    std::optional<QString> clearedBarcode; // set when the barcode was dropped
    QString barcodeHolder;                 // the live item that holds it

    // The user's text when the barcode was dropped; empty otherwise.
    QString message() const;
};

// The items table: the catalogue's reads and writes. Stock is not written here: only the
// stock ledger moves current_stock_milli.
class ItemsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    static constexpr int kSearchLimit = 8;

    std::vector<Item> getActiveItems();
    // The live items ordered by name, re-read whenever the items table changes.
    static LiveQuery<std::vector<Item>> *watchActiveItems(AppDatabase &db,
                                                          QObject *parent = nullptr);

    std::optional<Item> getById(std::int64_t id);
    // Any row, hidden ones included.
    std::optional<Item> getByIdAnyState(std::int64_t id);
    std::optional<Item> findByBarcode(const QString &barcode);
    std::optional<QString> itemUuidById(std::int64_t id);

    std::int64_t insertItem(const ItemsCompanion &changes);
    bool updateItem(std::int64_t id, ItemsCompanion changes);
    bool softDelete(std::int64_t id);
    ItemRestoreResult restore(std::int64_t id);
    // Deletes a hidden item that nothing refers to; false when the item is live, gone, or
    // still named by a row of any table that refers to items.
    bool purgeIfUnused(std::int64_t id);
    bool updatePurchasePrice(std::int64_t id, std::int64_t pricePaise);

    std::vector<Item> searchByName(const QString &query);

    // Every invoice line naming the item, soft-deleted ones included.
    std::int64_t countAllLinesOfItem(std::int64_t id);
    // Distinct invoices with a live line for the item.
    std::int64_t countInvoicesWithItem(std::int64_t id);
};

} // namespace tarsin
