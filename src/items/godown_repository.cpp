/*
 * Puts the rules for location names and stock transfers in front of the daos, running each
 * operation as a database job that answers through a QFuture. Adding and renaming clean the name,
 * look for another holder and write within one transaction. A transfer checks the financial-year
 * lock and moves the stock in one transaction as well. The remaining calls are single dao reads or
 * writes.
 */
#include "items/godown_repository.h"

#include "database/app_database.h"
#include "items/godowns_dao.h"
#include "items/item_errors.h"
#include "items/items_dao.h"
#include "items/stock_movements_dao.h"
#include "safety/fy_lock_guard.h"
#include "shared/clock.h"
#include "shared/single_line_text.h"

namespace tarsin {

GodownRepository::GodownRepository(AppDatabase &db)
    : m_db(db)
{
}

QFuture<Godown> GodownRepository::addGodown(const QString &name)
{
    // Copies the name into the job, which may outlive the caller's reference.
    return m_db.transaction([name](Connection &c) {
        const QString trimmed = storedName(name, QStringLiteral("Location name"));
        if (trimmed.isEmpty())
            throw EmptyLocationNameException();
        GodownsDao dao(c);
        // Relies on the cleaned name, so that spaces round a name cannot hide a duplicate.
        if (dao.findByNameIgnoringCase(trimmed))
            throw DuplicateLocationNameException(trimmed);
        return dao.insertGodown(trimmed);
    });
}

QFuture<Godown> GodownRepository::renameGodown(std::int64_t id, const QString &name)
{
    return m_db.transaction([id, name](Connection &c) {
        const QString trimmed = storedName(name, QStringLiteral("Location name"));
        if (trimmed.isEmpty())
            throw EmptyLocationNameException();
        GodownsDao dao(c);
        const auto holder = dao.findByNameIgnoringCase(trimmed);
        // A location may keep its own name or change just its case: id 3 finding holder 3 passes,
        // finding holder 4 is refused.
        if (holder && holder->id != id)
            throw DuplicateLocationNameException(trimmed);
        dao.renameGodown(id, trimmed);
        // The rename's result is ignored, so this read is what detects a missing or deleted
        // location, and it gives the caller the row as stored.
        auto renamed = dao.findById(id);
        if (!renamed)
            throw InvalidStateError(QStringLiteral("The location no longer exists."));
        return std::move(*renamed);
    });
}

QFuture<bool> GodownRepository::makeDefault(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return GodownsDao(c).makeDefault(id); });
}

QFuture<bool> GodownRepository::deleteGodown(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return GodownsDao(c).deleteGodown(id); });
}

QFuture<std::vector<Godown>> GodownRepository::liveGodowns()
{
    return m_db.run([](Connection &c) { return GodownsDao(c).liveGodowns(); });
}

QFuture<std::int64_t> GodownRepository::countLive()
{
    return m_db.run([](Connection &c) { return GodownsDao(c).countLive(); });
}

QFuture<std::vector<Item>> GodownRepository::transferableItems()
{
    return m_db.run([](Connection &c) {
        std::vector<Item> goods;
        for (Item &item : ItemsDao(c).getActiveItems()) {
            // Services are left out because a transfer moves stock; the remaining items keep the
            // order of the dao's list.
            if (!item.isService)
                goods.push_back(std::move(item));
        }
        return goods;
    });
}

QFuture<void> GodownRepository::transfer(const Godown &from, const Item &item,
                                         std::int64_t quantityMilli, const Godown &to)
{
    // Both locations are copied whole, as their names go to the dao beside their uuids; of the
    // item the uuid is enough.
    return m_db.transaction([from, itemUuid = item.uuid, quantityMilli, to](Connection &c) {
        // The date tested is the moment the job runs, not the moment it was queued. It has to come
        // before the transfer, so that a refusal stops it with nothing moved.
        FyLockGuard::assertDateOpen(c, nowUtcMillis());
        StockMovementsDao(c).transferStock(from.uuid, from.name, itemUuid, quantityMilli, to.uuid,
                                           to.name);
    });
}

} // namespace tarsin
