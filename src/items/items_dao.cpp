#include "items/items_dao.h"

#include "database/app_database.h"
#include "database/tables/all_tables.h"
#include "database/like_pattern.h"
#include "database/change_set_writer.h"
#include "shared/clock.h"

namespace tarsin {

namespace {

std::optional<Item> firstOf(std::vector<Item> rows)
{
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// The columns that refer to items (id), taken from the table descriptions, so a table added
// later is counted without touching the purge.
std::vector<std::pair<QString, QString>> columnsReferringToItems()
{
    std::vector<std::pair<QString, QString>> found;
    for (const TableInfo *table : allTables()) {
        for (const ColumnInfo &column : table->columns) {
            if (column.constraint && QLatin1StringView(column.constraint)
                                         .startsWith(QLatin1StringView("REFERENCES items "))) {
                found.emplace_back(QString::fromLatin1(table->sqlName),
                                   QString::fromLatin1(column.sqlName));
            }
        }
    }
    return found;
}

} // namespace

QString ItemRestoreResult::message() const
{
    if (!clearedBarcode)
        return {};
    return QStringLiteral("Item restored without its barcode \u2014 \"") + *clearedBarcode +
           QStringLiteral("\" is already used by \"") + barcodeHolder + QStringLiteral("\".");
}

std::vector<Item> ItemsDao::getActiveItems()
{
    return connection().select<ItemsTable>(
        QStringLiteral("SELECT * FROM items WHERE deleted_at IS NULL ORDER BY name ASC"));
}

LiveQuery<std::vector<Item>> *ItemsDao::watchActiveItems(AppDatabase &db, QObject *parent)
{
    return db.watch([](Connection &c) { return ItemsDao(c).getActiveItems(); }, parent);
}

std::optional<Item> ItemsDao::getById(std::int64_t id)
{
    return firstOf(connection().select<ItemsTable>(
        QStringLiteral("SELECT * FROM items WHERE id = ? AND deleted_at IS NULL"), {id}));
}

std::optional<Item> ItemsDao::getByIdAnyState(std::int64_t id)
{
    return firstOf(
        connection().select<ItemsTable>(QStringLiteral("SELECT * FROM items WHERE id = ?"), {id}));
}

std::optional<Item> ItemsDao::findByBarcode(const QString &barcode)
{
    return firstOf(connection().select<ItemsTable>(
        QStringLiteral("SELECT * FROM items WHERE barcode = ? AND deleted_at IS NULL LIMIT 1"),
        {barcode}));
}

std::optional<QString> ItemsDao::itemUuidById(std::int64_t id)
{
    const SqlValue value = connection().queryValue(
        QStringLiteral("SELECT uuid FROM items WHERE id = ? LIMIT 1"), {id});
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

std::int64_t ItemsDao::insertItem(const ItemsCompanion &changes)
{
    return insert(connection(), changes);
}

bool ItemsDao::updateItem(std::int64_t id, ItemsCompanion changes)
{
    changes.updatedAt = nowUtcMillis();
    return update(connection(), changes, QStringLiteral("id = ? AND deleted_at IS NULL"), {id}) > 0;
}

bool ItemsDao::softDelete(std::int64_t id)
{
    const std::int64_t now = nowUtcMillis();
    return connection().execute(QStringLiteral("UPDATE items SET updated_at = ?, deleted_at = ? "
                                               "WHERE id = ? AND deleted_at IS NULL"),
                                {now, now, id}) > 0;
}

ItemRestoreResult ItemsDao::restore(std::int64_t id)
{
    return connection().transaction([&] {
        ItemRestoreResult result;
        const auto hidden = firstOf(connection().select<ItemsTable>(
            QStringLiteral("SELECT * FROM items WHERE id = ? AND deleted_at IS NOT NULL"), {id}));
        if (!hidden)
            return result;
        if (hidden->barcode) {
            const auto holder = findByBarcode(*hidden->barcode);
            if (holder && holder->id != id) {
                result.clearedBarcode = hidden->barcode;
                result.barcodeHolder = holder->name;
            }
        }
        const std::int64_t now = nowUtcMillis();
        const QString sql = result.clearedBarcode
                                ? QStringLiteral("UPDATE items SET updated_at = ?, deleted_at = "
                                                 "NULL, barcode = NULL WHERE id = ? AND "
                                                 "deleted_at IS NOT NULL")
                                : QStringLiteral("UPDATE items SET updated_at = ?, deleted_at = "
                                                 "NULL WHERE id = ? AND deleted_at IS NOT NULL");
        result.restored = connection().execute(sql, {now, id}) > 0;
        return result;
    });
}

std::int64_t ItemsDao::countReferencesToItem(std::int64_t id)
{
    static const auto referring = columnsReferringToItems();
    std::int64_t total = 0;
    for (const auto &[table, column] : referring) {
        // Both names come from the table descriptions, never from input.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM \"") + table +
                            QStringLiteral("\" WHERE \"") + column + QStringLiteral("\" = ?");
        const SqlValue n = connection().queryValue(sql, {id});
        if (const auto *count = std::get_if<std::int64_t>(&n))
            total += *count;
    }
    return total;
}

bool ItemsDao::purgeIfUnused(std::int64_t id)
{
    return connection().transaction([&] {
        const SqlValue hidden = connection().queryValue(
            QStringLiteral("SELECT id FROM items WHERE id = ? AND deleted_at IS NOT NULL"), {id});
        if (isNull(hidden))
            return false;
        if (countReferencesToItem(id) > 0)
            return false;
        return connection().execute(QStringLiteral("DELETE FROM items WHERE id = ?"), {id}) > 0;
    });
}

bool ItemsDao::updatePurchasePrice(std::int64_t id, std::int64_t pricePaise)
{
    return connection().execute(
               QStringLiteral("UPDATE items SET purchase_price_paise = ?, "
                              "updated_at = ? WHERE id = ? AND deleted_at IS NULL"),
               {pricePaise, nowUtcMillis(), id}) > 0;
}

std::vector<Item> ItemsDao::searchByName(const QString &query)
{
    return connection().select<ItemsTable>(
        QStringLiteral("SELECT * FROM items WHERE deleted_at IS NULL AND name LIKE ? ESCAPE '\\' "
                       "ORDER BY name, id LIMIT ?"),
        {QString(QStringLiteral("%") + escapeLike(query) + QStringLiteral("%")), kSearchLimit});
}

std::int64_t ItemsDao::countAllLinesOfItem(std::int64_t id)
{
    const SqlValue n = connection().queryValue(
        QStringLiteral("SELECT COUNT(*) AS n FROM invoice_lines WHERE item_id = ?"), {id});
    const auto *count = std::get_if<std::int64_t>(&n);
    return count ? *count : 0;
}

std::int64_t ItemsDao::countInvoicesWithItem(std::int64_t id)
{
    const SqlValue n = connection().queryValue(
        QStringLiteral("SELECT COUNT(DISTINCT invoice_id) FROM invoice_lines WHERE item_id = ? "
                       "AND deleted_at IS NULL"),
        {id});
    const auto *count = std::get_if<std::int64_t>(&n);
    return count ? *count : 0;
}

} // namespace tarsin
