#pragma once

#include "database/app_database.h"
#include "shared/providers/provider.h"

namespace tarsin {

// The one database of the process, over the application-support folder; opened by the first
// statement and closed when the container disposes it.
extern const Provider<AppDatabase> appDatabaseProvider;

} // namespace tarsin
