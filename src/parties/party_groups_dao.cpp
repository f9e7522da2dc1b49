/*
 * Reads and changes the party_groups table, and clears the group_uuid column of parties when a
 * group goes. Lookups see live groups only, and the name lookup goes through the same list as
 * groups(). The write methods do not check for a duplicate name; callers must look the name up
 * before they insert or rename.
 */
#include "parties/party_groups_dao.h"

#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "shared/clock.h"

namespace tarsin {

std::vector<PartyGroup> PartyGroupsDao::groups()
{
    return connection().select<PartyGroupsTable>(
        QStringLiteral("SELECT * FROM party_groups WHERE deleted_at IS NULL "
                       "ORDER BY sort_order, lower(name)"));
}

std::optional<PartyGroup> PartyGroupsDao::groupById(std::int64_t id)
{
    return fetchLive<PartyGroupsTable>(connection(), id);
}

std::optional<PartyGroup> PartyGroupsDao::groupByName(const QString &name)
{
    // Compared here rather than with SQL lower(), which folds ASCII letters only.
    const QString wanted = name.trimmed();
    // The loop keeps the returned list alive, so the match can be moved out of it instead of
    // copied.
    for (PartyGroup &group : groups()) {
        if (group.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return std::move(group);
    }
    return std::nullopt;
}

PartyGroup PartyGroupsDao::insertGroup(const PartyGroupsCompanion &changes)
{
    const std::int64_t id = insert(connection(), changes);
    return *fetchIncludingHidden<PartyGroupsTable>(connection(), id);
}

bool PartyGroupsDao::renameGroupRow(std::int64_t id, const QString &name)
{
    PartyGroupsCompanion changes;
    changes.name = name;
    return updateLive(connection(), id, changes);
}

std::int64_t PartyGroupsDao::countPartiesInGroup(const QString &groupUuid)
{
    // This can be lower than the number of rows deleteGroupAndUnassign changes, which takes in
    // deleted parties.
    return std::get<std::int64_t>(connection().queryValue(
        QStringLiteral("SELECT COUNT(*) FROM parties WHERE group_uuid = ? AND deleted_at IS NULL"),
        {groupUuid}));
}

bool PartyGroupsDao::deleteGroupAndUnassign(std::int64_t id)
{
    return connection().transaction([&] {
        const std::int64_t now = nowUtcMillis();
        // The group is read first because its uuid is needed to find its parties, and once
        // soft-deleted it would no longer be found.
        const auto group = groupById(id);
        if (!group)
            return false;
        connection().execute(QStringLiteral("UPDATE parties SET group_uuid = NULL, updated_at = ? "
                                            "WHERE group_uuid = ?"),
                             {now, group->uuid});
        softDelete(connection(), PartyGroupsTable::info(), id, now);
        return true;
    });
}

} // namespace tarsin
