/*
 * Builds a new Party from fixed values on each call, taking only the name from the caller.
 */
#include "parties/walk_in_party.h"

namespace tarsin {

Party walkInParty(const QString &name)
{
    Party party;
    party.createdAt = 0;
    party.updatedAt = 0;
    party.uuid = QString();
    party.id = 0;
    party.type = QStringLiteral("customer");
    party.name = name;
    party.openingBalancePaise = 0;
    party.balanceType = QStringLiteral("receivable");
    return party;
}

} // namespace tarsin
