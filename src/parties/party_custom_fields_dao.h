#pragma once

#include "database/dao_base.h"
#include "database/tables/party_tables.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

// Data access to the user's extra party fields and each party's values for them.
class PartyCustomFieldsDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Live definitions by sort order, then name in binary order.
    std::vector<PartyCustomFieldDef> fieldDefs();
    std::vector<PartyCustomFieldValue> valuesForParty(std::int64_t partyId);
    // Sets (trimmed) or, for blank text, clears one value; false when a blank met no value.
    // Refuses a party id that no party row has.
    bool setValue(const QString &fieldUuid, std::int64_t partyId, const QString &value);
    std::int64_t countLiveFieldDefs();
    PartyCustomFieldDef insertFieldDef(const PartyCustomFieldDefsCompanion &changes);
    bool renameFieldDef(std::int64_t id, const QString &name);
    bool softDeleteFieldDef(std::int64_t id);
};

} // namespace tarsin
