#pragma once

#include "database/tables/item_tables.h"
#include "items/item_import_row.h"

#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;
class Connection;

// Everything the item editor supplies for one item. openingStockMilli is read only when the
// item is created.
struct ItemFields
{
    QString name;
    std::optional<QString> hsnCode;
    QString unit = QStringLiteral("pcs");
    std::optional<QString> secondaryUnit;
    std::int64_t conversionFactorMilli = 0;
    std::int64_t taxRateBps = 0;
    std::int64_t cessRateBps = 0;
    std::int64_t salePricePaise = 0;
    std::int64_t purchasePricePaise = 0;
    std::int64_t openingStockMilli = 0;
    std::int64_t lowStockThresholdMilli = 0;
    bool isService = false;
    std::optional<QString> categoryUuid;
    std::optional<QString> barcode;
    std::optional<std::int64_t> wholesalePricePaise;
    std::optional<std::int64_t> wholesaleMinQtyMilli;
    bool trackBatches = false;
    bool trackSerials = false;
};

// The catalogue's rules over ItemsDao: trimmed barcodes unique among live items, services
// without stock or tracking, edits that never touch stock.
class ItemRepository final
{
public:
    explicit ItemRepository(AppDatabase &db);

    QFuture<Item> createItem(const ItemFields &fields);
    QFuture<Item> updateItem(std::int64_t id, const ItemFields &fields);
    QFuture<void> checkBarcodeFree(const QString &barcode,
                                   std::optional<std::int64_t> excludeId = std::nullopt);
    QFuture<QString> generateUniqueBarcode();
    QFuture<Item> setImagePath(std::int64_t id, const std::optional<QString> &relativePath);
    QFuture<bool> hideItem(std::int64_t id);
    QFuture<std::int64_t> usageCount(std::int64_t id);
    // Every row in one transaction, with one category look-up per distinct name; the number
    // of items written. A failure writes nothing, new categories included.
    QFuture<int> importItems(std::vector<ItemImportRow> rows);
    // The live items ordered by name, read once.
    QFuture<std::vector<Item>> liveItems();

    // The synchronous forms, for callers already on the worker.
    static void checkBarcodeFree(Connection &connection, const QString &barcode,
                                 std::optional<std::int64_t> excludeId);
    static Item createItem(Connection &connection, const ItemFields &fields);
    static Item updateItem(Connection &connection, std::int64_t id, const ItemFields &fields);
    static int importItems(Connection &connection, const std::vector<ItemImportRow> &rows);

private:
    AppDatabase &m_db;
};

} // namespace tarsin
