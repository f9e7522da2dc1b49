#pragma once

#include "database/tables/party_tables.h"
#include "shared/gstin.h"

#include <QString>

#include <optional>

namespace tarsin {

// Where a party is for GST: its own state code, else the one its GSTIN begins with.
inline std::optional<QString> partyStateCode(const Party &party)
{
    if (party.stateCode && !party.stateCode->trimmed().isEmpty())
        return party.stateCode;
    return party.gstin ? gstinStateCode(*party.gstin) : std::nullopt;
}

} // namespace tarsin
