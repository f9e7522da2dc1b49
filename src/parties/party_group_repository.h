#pragma once

#include "database/tables/party_tables.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <vector>

namespace tarsin {

class AppDatabase;

// The asynchronous face of party groups: names trimmed, never blank, unique among live
// groups without regard to case.
class PartyGroupRepository final
{
public:
    explicit PartyGroupRepository(AppDatabase &db);

    QFuture<std::vector<PartyGroup>> groups() const;
    // Throw EmptyPartyGroupNameException or DuplicatePartyGroupException.
    QFuture<PartyGroup> addGroup(const QString &name) const;
    QFuture<PartyGroup> renameGroup(std::int64_t id, const QString &name) const;
    QFuture<std::int64_t> countPartiesInGroup(const QString &groupUuid) const;
    QFuture<bool> deleteGroupAndUnassign(std::int64_t id) const;

private:
    AppDatabase *m_db;
};

} // namespace tarsin
