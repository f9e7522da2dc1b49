/*
 * Creates, changes, imports and looks up items under the rules for barcodes and serial-tracked
 * stock. The methods that return a future only queue a job on the database; the overloads taking a
 * Connection do the work at once, so code already inside a transaction can call them directly.
 * Create and update trim the barcode, check that it is free, apply the stock rule, write the
 * columns and return the row as read back. Work whose checks and writes belong together goes
 * through transaction, single steps through run.
 */
#include "items/item_repository.h"

#include "database/app_database.h"
#include "items/barcode.h"
#include "items/item_categories_dao.h"
#include "items/item_errors.h"
#include "items/item_serials_dao.h"
#include "items/items_dao.h"
#include "shared/money_format.h"
#include "shared/single_line_text.h"

#include <QHash>

#include <set>

namespace tarsin {

namespace {

// Returns the row as the database now holds it, not as the caller sent it. An update of an id
// without a row ends here with an exception.
Item readBack(ItemsDao &dao, std::int64_t id)
{
    auto item = dao.getById(id);
    if (!item)
        throw InvalidStateError(QStringLiteral("The item no longer exists."));
    return std::move(*item);
}

// The columns create and update both write; stock columns are added by create only.
ItemsCompanion catalogueChanges(const ItemFields &fields, const std::optional<QString> &barcode)
{
    ItemsCompanion c;
    c.name = storedName(fields.name, QStringLiteral("Item name"));
    c.hsnCode = fields.hsnCode;
    c.unit = fields.unit;
    c.secondaryUnit = fields.secondaryUnit;
    c.conversionFactorMilli = fields.conversionFactorMilli;
    c.taxRateBps = fields.taxRateBps;
    c.cessRateBps = fields.cessRateBps;
    c.salePricePaise = fields.salePricePaise;
    c.purchasePricePaise = fields.purchasePricePaise;
    // A service has no stock, so the threshold and both tracking flags are cleared whatever the
    // fields say; turning a stocked item into a service resets them too.
    c.lowStockThresholdMilli = fields.isService ? 0 : fields.lowStockThresholdMilli;
    c.isService = fields.isService;
    c.categoryUuid = fields.categoryUuid;
    c.barcode = barcode;
    c.wholesalePricePaise = fields.wholesalePricePaise;
    c.wholesaleMinQtyMilli = fields.wholesaleMinQtyMilli;
    c.trackBatches = !fields.isService && fields.trackBatches;
    c.trackSerials = !fields.isService && fields.trackSerials;
    return c;
}

QString quotedNameItemRepository(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Every unit of a serial-tracked item is sold, returned and counted through its serial; stock
// without one could never leave again. Units get their serials on a purchase bill.
void refuseUntrackedStock(Connection &connection, const Item &stored, const ItemFields &fields)
{
    // Only the switch from untracked to tracked is checked; an item already tracked, or stored as
    // a service, passes.
    if (fields.isService || !fields.trackSerials || stored.trackSerials || stored.isService)
        return;
    const std::int64_t units = ItemSerialsDao(connection).countInStock(stored.id);
    // Stock is kept in thousandths: 3 serials match 3000, no stock matches no serials, and 2500
    // can never match.
    if (stored.currentStockMilli == 1000 * units)
        return;
    throw UntrackedStockException(
        QStringLiteral("Cannot track serials for ") + quotedNameItemRepository(stored.name) +
        QStringLiteral(" — its stock of ") + formatQuantity(stored.currentStockMilli) +
        QStringLiteral(" does not match its ") + QString::number(units) +
        QStringLiteral(" in-stock serial(s). Adjust the stock to match first; new units come "
                       "in on a purchase bill with their serial numbers."));
}

} // namespace

ItemRepository::ItemRepository(AppDatabase &db)
    : m_db(db)
{
}

void ItemRepository::checkBarcodeFree(Connection &connection, const QString &barcode,
                                      std::optional<std::int64_t> excludeId)
{
    const auto holder = ItemsDao(connection).findByBarcode(barcode);
    // On update excludeId is the item's own id, so it may keep its barcode. On create it is empty,
    // which compares unequal to every id, so any holder is a clash.
    if (holder && holder->id != excludeId)
        throw DuplicateBarcodeException(holder->name);
}

Item ItemRepository::createItem(Connection &connection, const ItemFields &fields)
{
    // Trimmed before the check, so the text compared is the text stored.
    const auto barcode = trimTrailingNewlines(fields.barcode);
    if (barcode)
        checkBarcodeFree(connection, *barcode, std::nullopt);
    // A service starts at 0 and so passes the next test even with the serial flag set;
    // catalogueChanges then drops that flag.
    const std::int64_t opening = fields.isService ? 0 : fields.openingStockMilli;
    if (opening != 0 && fields.trackSerials) {
        throw UntrackedStockException(
            QStringLiteral("Serial-tracked ") + quotedNameItemRepository(fields.name) +
            QStringLiteral(" cannot start with opening stock — bring its units in on a purchase "
                           "bill with their serial numbers."));
    }
    ItemsCompanion c = catalogueChanges(fields, barcode);
    c.openingStockMilli = opening;
    // At creation nothing has moved yet, so current stock equals opening stock. Updates write
    // neither column.
    c.currentStockMilli = opening;
    ItemsDao dao(connection);
    return readBack(dao, dao.insertItem(c));
}

Item ItemRepository::updateItem(Connection &connection, std::int64_t id, const ItemFields &fields)
{
    const auto barcode = trimTrailingNewlines(fields.barcode);
    if (barcode)
        checkBarcodeFree(connection, *barcode, id);
    ItemsDao dao(connection);
    // A missing row skips the stock check; readBack reports it below.
    if (const auto stored = dao.getById(id))
        refuseUntrackedStock(connection, *stored, fields);
    dao.updateItem(id, catalogueChanges(fields, barcode));
    return readBack(dao, id);
}

QFuture<Item> ItemRepository::createItem(const ItemFields &fields)
{
    // One transaction holds the check and the insert, so no other write can take the barcode
    // between them. The fields are copied because the job may outlive the caller's reference.
    return m_db.transaction([fields](Connection &c) { return createItem(c, fields); });
}

QFuture<Item> ItemRepository::updateItem(std::int64_t id, const ItemFields &fields)
{
    return m_db.transaction([id, fields](Connection &c) { return updateItem(c, id, fields); });
}

// An early answer only: the barcode can be taken before the save, which is why createItem and
// updateItem check again.
QFuture<void> ItemRepository::checkBarcodeFree(const QString &barcode,
                                               std::optional<std::int64_t> excludeId)
{
    return m_db.run(
        [barcode, excludeId](Connection &c) { checkBarcodeFree(c, barcode, excludeId); });
}

QFuture<QString> ItemRepository::generateUniqueBarcode()
{
    return m_db.run([](Connection &c) {
        std::set<QString> taken;
        for (const Item &item : ItemsDao(c).getActiveItems()) {
            if (item.barcode)
                taken.insert(*item.barcode);
        }
        // The tarsin:: prefix is needed, since the bare name would find this member function
        // first. The code is not reserved; the check on saving decides.
        return tarsin::generateUniqueBarcode(
            [&](const QString &code) { return taken.count(code) > 0; });
    });
}

QFuture<Item> ItemRepository::setImagePath(std::int64_t id,
                                           const std::optional<QString> &relativePath)
{
    // Only the image column is set, so the other columns are left alone. This has to finish before
    // the item's old files are deleted, or the row would name a missing file.
    return m_db.run([id, relativePath](Connection &c) {
        ItemsCompanion change;
        change.imagePath = relativePath;
        ItemsDao dao(c);
        dao.updateItem(id, change);
        return readBack(dao, id);
    });
}

QFuture<bool> ItemRepository::hideItem(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return ItemsDao(c).softDelete(id); });
}

QFuture<int> ItemRepository::importItems(std::vector<ItemImportRow> rows)
{
    // Without rows there is nothing to write, so the answer is ready at once and no transaction
    // starts.
    if (rows.empty())
        return QtFuture::makeReadyFuture(0);
    return m_db.transaction(
        [rows = std::move(rows)](Connection &c) { return importItems(c, rows); });
}

QFuture<std::vector<Item>> ItemRepository::liveItems()
{
    return m_db.run([](Connection &c) { return ItemsDao(c).getActiveItems(); });
}

int ItemRepository::importItems(Connection &connection, const std::vector<ItemImportRow> &rows)
{
    // Each category is looked up or added once per import: after "Drinks", a row with "DRINKS"
    // finds the key "drinks" here. A new category keeps the spelling of the first row that names
    // it.
    QHash<QString, QString> categories; // lower-cased name to uuid
    ItemCategoriesDao categoriesDao(connection);
    ItemsDao dao(connection);
    for (const ItemImportRow &row : rows) {
        std::optional<QString> categoryUuid;
        const QString category = cleanedName(row.categoryName.value_or(QString()));
        // A blank category leaves categoryUuid empty, and the item is stored without one.
        if (!category.isEmpty()) {
            const QString key = category.toLower();
            auto found = categories.constFind(key);
            if (found == categories.cend()) {
                QString uuid;
                if (const auto existing = categoriesDao.findByNameIgnoringCase(category)) {
                    uuid = existing->uuid;
                } else {
                    ItemCategoriesCompanion added;
                    added.name = category;
                    uuid = categoriesDao.insertCategory(added).uuid;
                }
                found = categories.insert(key, uuid);
            }
            categoryUuid = *found;
        }
        // Import rows carry no barcode or tracking flags, so the checks made in createItem have
        // nothing to test here. Rows are not matched against existing items; each one is an
        // insert.
        ItemsCompanion c;
        c.name = storedName(row.name, QStringLiteral("Item name"));
        c.hsnCode = row.hsnCode;
        c.unit = row.unit;
        c.taxRateBps = row.taxRateBps;
        c.salePricePaise = row.salePricePaise;
        c.purchasePricePaise = row.purchasePricePaise;
        c.openingStockMilli = row.isService ? 0 : row.openingStockMilli;
        c.currentStockMilli = row.isService ? 0 : row.openingStockMilli;
        c.lowStockThresholdMilli = row.isService ? 0 : row.lowStockThresholdMilli;
        c.isService = row.isService;
        c.categoryUuid = categoryUuid;
        dao.insertItem(c);
    }
    // A failing row leaves by exception, so reaching this line means every row was inserted.
    return int(rows.size());
}

QFuture<std::int64_t> ItemRepository::usageCount(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return ItemsDao(c).countInvoicesWithItem(id); });
}

} // namespace tarsin
