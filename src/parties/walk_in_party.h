#pragma once

#include "database/tables/party_tables.h"

#include <QString>

namespace tarsin {

// A stand-in for a bill without a party where a party record is needed; never stored: id 0,
// an empty uuid, times 0, a receivable customer with no opening balance.
Party walkInParty(const QString &name = QStringLiteral("Walk-in Customer"));

} // namespace tarsin
