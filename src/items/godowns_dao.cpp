/*
 * Reads and writes the storage locations, leaving deleted rows out of lists, counts and lookups.
 * Names are compared in C++ after folding, so a lookup by name loads the live rows and walks
 * through them. Insert, makeDefault and deleteGodown share the rule of a single default location,
 * and each does its checks and writes in one transaction so that the rule holds between them.
 */
#include "items/godowns_dao.h"

#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "items/item_errors.h"
#include "items/user_list_name.h"
#include "shared/clock.h"

#include <algorithm>

namespace tarsin {

std::int64_t GodownsDao::countLive()
{
    const SqlValue n = connection().queryValue(
        QStringLiteral("SELECT COUNT(*) FROM godowns WHERE deleted_at IS NULL"));
    const auto *count = std::get_if<std::int64_t>(&n);
    return count ? *count : 0;
}

std::vector<Godown> GodownsDao::liveGodowns()
{
    auto rows = connection().select<GodownsTable>(
        QStringLiteral("SELECT * FROM godowns WHERE deleted_at IS NULL ORDER BY id"));
    // Sorts by the weakest key first: id in the query, then name, then sort_order. The last sort
    // must be stable to keep the names in order within equal values: B(0), A(1), C(0) becomes A,
    // B, C and then B, C, A.
    sortByUserListName(rows);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Godown &a, const Godown &b) { return a.sortOrder < b.sortOrder; });
    return rows;
}

std::optional<Godown> GodownsDao::findById(std::int64_t id)
{
    return fetchLive<GodownsTable>(connection(), id);
}

std::optional<Godown> GodownsDao::findByNameIgnoringCase(const QString &name)
{
    const QString folded = foldUserListName(name);
    auto rows = connection().select<GodownsTable>(
        QStringLiteral("SELECT * FROM godowns WHERE deleted_at IS NULL ORDER BY id"));
    // If several rows fold to the same name, the one with the lowest id is returned.
    for (Godown &row : rows) {
        if (foldUserListName(row.name) == folded)
            return std::move(row);
    }
    return std::nullopt;
}

Godown GodownsDao::insertGodown(const QString &name)
{
    return connection().transaction([&] {
        GodownsCompanion c;
        c.name = name;
        c.sortOrder = 0;
        // Has to be counted before the insert, while the new row is not yet among the live ones.
        // With none it becomes the default, with one or more it does not.
        c.isDefault = countLive() == 0;
        const std::int64_t id = insert(connection(), c);
        return *fetchIncludingHidden<GodownsTable>(connection(), id);
    });
}

bool GodownsDao::renameGodown(std::int64_t id, const QString &name)
{
    GodownsCompanion changes;
    changes.name = name;
    return updateLive(connection(), id, changes);
}

bool GodownsDao::makeDefault(std::int64_t id)
{
    return connection().transaction([&] {
        // Without this check an unknown or deleted id would clear the present default and set no
        // other.
        if (!findById(id))
            return false;
        const std::int64_t now = nowUtcMillis();
        // Clears the old default before setting the new one, so that two are not marked at once.
        // The chosen row is left out here because the next statement writes it anyway.
        connection().execute(QStringLiteral("UPDATE godowns SET is_default = 0, updated_at = ? "
                                            "WHERE deleted_at IS NULL AND is_default = 1 AND NOT "
                                            "(id = ?)"),
                             {now, id});
        connection().execute(
            QStringLiteral("UPDATE godowns SET is_default = 1, updated_at = ? WHERE id = ?"),
            {now, id});
        return true;
    });
}

bool GodownsDao::deleteGodown(std::int64_t id)
{
    return connection().transaction([&] {
        const auto godown = findById(id);
        if (!godown)
            return false;
        // The default can go just when it is the last live location. With three live ones it is
        // refused until another is made default; after the last is deleted, the next insert counts
        // zero and becomes the default.
        if (godown->isDefault) {
            const SqlValue others = connection().queryValue(
                QStringLiteral("SELECT COUNT(*) FROM godowns WHERE deleted_at IS NULL AND id != ?"),
                {id});
            if (std::get_if<std::int64_t>(&others) && std::get<std::int64_t>(others) > 0)
                throw DefaultLocationDeleteException();
        }
        softDelete(connection(), GodownsTable::info(), id);
        return true;
    });
}

} // namespace tarsin
