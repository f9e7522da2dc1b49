#pragma once

#include "database/dao_base.h"
#include "database/tables/party_tables.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

// Data access to party groups; a party names its group by uuid in parties.group_uuid.
class PartyGroupsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Live groups by sort order, then name without regard to case.
    std::vector<PartyGroup> groups();
    std::optional<PartyGroup> groupById(std::int64_t id);
    // A live group whose name equals the trimmed text in any letter case.
    std::optional<PartyGroup> groupByName(const QString &name);
    PartyGroup insertGroup(const PartyGroupsCompanion &changes);
    bool renameGroupRow(std::int64_t id, const QString &name);
    // Live parties only.
    std::int64_t countPartiesInGroup(const QString &groupUuid);
    // One transaction: every party of the group (deleted ones too) loses it, then the group
    // is soft-deleted. False, with nothing changed, when the group is no longer live.
    bool deleteGroupAndUnassign(std::int64_t id);
};

} // namespace tarsin
