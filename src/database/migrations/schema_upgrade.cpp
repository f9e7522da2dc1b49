#include "database/migrations/schema_upgrade.h"

#include "database/connection.h"
#include "shared/user_facing_error.h"

namespace tarsin {

void onUpgrade(Connection &, int from, int to)
{
    if (to < from) {
        throw InvalidStateError(
            QStringLiteral("This data was created by a newer version of Tarsin (database v")
            + QString::number(from) + QStringLiteral(", this app expects v") + QString::number(to)
            + QStringLiteral("). Update Tarsin to open it \u2014 opening it with this older "
                             "version could corrupt your data."));
    }
    throw InvalidStateError(QStringLiteral("Upgrading a database of version ")
                            + QString::number(from) + QStringLiteral(" is not supported yet."));
}

} // namespace tarsin
