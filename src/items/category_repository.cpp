/*
 * Runs category reads and writes as database jobs whose results come back through a QFuture.
 * Adding and renaming first clean the name with storedName, then refuse an empty or used one by
 * throwing, and write last, all in one transaction. Counting and deleting pass straight to the
 * dao.
 */
#include "items/category_repository.h"

#include "database/app_database.h"
#include "items/item_categories_dao.h"
#include "items/item_errors.h"
#include "shared/single_line_text.h"

namespace tarsin {

CategoryRepository::CategoryRepository(AppDatabase &db)
    : m_db(db)
{
}

QFuture<ItemCategory> CategoryRepository::addCategory(const QString &name)
{
    // The name is captured by value, since the job may run after the caller's string is gone.
    return m_db.transaction([name](Connection &c) {
        const QString trimmed = storedName(name, QStringLiteral("Category name"));
        if (trimmed.isEmpty())
            throw EmptyCategoryNameException();
        ItemCategoriesDao dao(c);
        if (dao.findByNameIgnoringCase(trimmed))
            throw DuplicateCategoryNameException(trimmed);
        ItemCategoriesCompanion changes;
        changes.name = trimmed;
        return dao.insertCategory(changes);
    });
}

QFuture<ItemCategory> CategoryRepository::renameCategory(std::int64_t id, const QString &name)
{
    return m_db.transaction([id, name](Connection &c) {
        const QString trimmed = storedName(name, QStringLiteral("Category name"));
        if (trimmed.isEmpty())
            throw EmptyCategoryNameException();
        ItemCategoriesDao dao(c);
        const auto holder = dao.findByNameIgnoringCase(trimmed);
        // Finding the category itself is no clash, so a change of case alone works: renaming 5
        // from "tools" to "Tools" finds holder 5 and passes, while holder 7 would be refused.
        if (holder && holder->id != id)
            throw DuplicateCategoryNameException(trimmed);
        dao.renameCategory(id, trimmed);
        // Reading the row back supplies the result and also shows whether a live category with
        // this id exists, as the rename's own result is not looked at.
        auto renamed = dao.findById(id);
        if (!renamed)
            throw InvalidStateError(QStringLiteral("The category no longer exists."));
        return std::move(*renamed);
    });
}

QFuture<std::int64_t> CategoryRepository::countItemsInCategory(const QString &categoryUuid)
{
    return m_db.run([categoryUuid](Connection &c) {
        return ItemCategoriesDao(c).countItemsInCategory(categoryUuid);
    });
}

QFuture<bool> CategoryRepository::deleteAndUnassign(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return ItemCategoriesDao(c).deleteAndUnassign(id); });
}

} // namespace tarsin
