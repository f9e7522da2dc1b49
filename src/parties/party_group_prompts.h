#pragma once

#include "shared/delete_prompt.h"

#include <QString>

#include <cstdint>

namespace tarsin {

// The delete confirmation of a party group, by the number of live parties that have it.
DeletePrompt partyGroupDeletePrompt(const QString &name, std::int64_t partyCount);

} // namespace tarsin
