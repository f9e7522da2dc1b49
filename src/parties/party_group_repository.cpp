/*
 * Runs party group work as database jobs and returns futures, with a DAO made on each job's
 * connection. Adding and renaming follow one path: clean the name, refuse a blank, look for a live
 * group of that name, write, and return the stored row. That check and write sit in one
 * transaction; the reads and the delete use a plain run.
 */
#include "parties/party_group_repository.h"

#include "database/app_database.h"
#include "parties/party_group_exceptions.h"
#include "parties/party_groups_dao.h"
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"

namespace tarsin {

PartyGroupRepository::PartyGroupRepository(AppDatabase &db)
    : m_db(&db)
{
}

QFuture<std::vector<PartyGroup>> PartyGroupRepository::groups() const
{
    return m_db->run([](Connection &c) { return PartyGroupsDao(c).groups(); });
}

QFuture<PartyGroup> PartyGroupRepository::addGroup(const QString &name) const
{
    // The name check and the insert share one transaction, so two adds cannot both pass it.
    return m_db->transaction([name](Connection &c) {
        const QString trimmed = storedName(name, QStringLiteral("Group name"));
        if (trimmed.isEmpty())
            throw EmptyPartyGroupNameException();
        PartyGroupsDao dao(c);
        if (dao.groupByName(trimmed))
            throw DuplicatePartyGroupException(trimmed);
        PartyGroupsCompanion changes;
        changes.name = trimmed;
        return dao.insertGroup(changes);
    });
}

QFuture<PartyGroup> PartyGroupRepository::renameGroup(std::int64_t id, const QString &name) const
{
    return m_db->transaction([id, name](Connection &c) {
        const QString trimmed = storedName(name, QStringLiteral("Group name"));
        if (trimmed.isEmpty())
            throw EmptyPartyGroupNameException();
        PartyGroupsDao dao(c);
        const auto clash = dao.groupByName(trimmed);
        // The group may match itself, which lets a rename change only letter case: id 7 going from
        // Retail to RETAIL finds id 7 and passes.
        if (clash && clash->id != id)
            throw DuplicatePartyGroupException(trimmed);
        dao.renameGroupRow(id, trimmed);
        // The rename's own result is not looked at; this read finds live groups only, so a deleted
        // or unknown id is reported here.
        auto group = dao.groupById(id);
        if (!group)
            throw InvalidStateError(QStringLiteral("This group was deleted or does not exist."));
        return *group;
    });
}

QFuture<std::int64_t> PartyGroupRepository::countPartiesInGroup(const QString &groupUuid) const
{
    return m_db->run(
        [groupUuid](Connection &c) { return PartyGroupsDao(c).countPartiesInGroup(groupUuid); });
}

QFuture<bool> PartyGroupRepository::deleteGroupAndUnassign(std::int64_t id) const
{
    // Needs no transaction here because the DAO method opens its own.
    return m_db->run([id](Connection &c) { return PartyGroupsDao(c).deleteGroupAndUnassign(id); });
}

} // namespace tarsin
