#pragma once

#include "shared/list_rows.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class Connection;

// What the parties list shows and searches of one live party.
struct PartyListRow
{
    std::int64_t id = 0;
    QString name;
    QString type;
    std::optional<QString> gstin;
    std::optional<QString> stateCode;
    std::optional<QString> phone;
    std::int64_t openingBalancePaise = 0;
    QString balanceType;
    std::optional<QString> groupUuid;
};

enum class PartyScope {
    Customers,
    Vendors,
    Both,
};

// The query is trimmed and lower-cased; a group that no longer exists is passed as none.
bool partyMatchesFilter(const PartyListRow &row, PartyScope scope,
                        const std::optional<QString> &groupUuid, const QString &query);

// The State cell: the state code's label, else that of the GSTIN's first two characters.
std::optional<QString> partyStateLabel(const PartyListRow &row);

// Live parties by name, in the list's narrow form.
std::vector<PartyListRow> readPartyList(Connection &connection);

// Live over the parties table.
extern const Provider<LiveValue<ListRows<PartyListRow>>> livePartyRowsProvider;

} // namespace tarsin
