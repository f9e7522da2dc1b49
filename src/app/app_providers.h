#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

namespace tarsin {

// The sidebar's collapsed flag; in memory only, so every start shows it expanded.
extern const Provider<LiveValue<bool>> sidebarCollapsedProvider;

} // namespace tarsin
