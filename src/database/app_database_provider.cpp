#include "database/app_database_provider.h"

namespace tarsin {

const Provider<AppDatabase> appDatabaseProvider(
    QStringLiteral("appDatabaseProvider"),
    [](ProviderContainer &) { return std::make_unique<AppDatabase>(); },
    // Live queries end and pending jobs finish before the connection goes.
    [](AppDatabase &db) { db.close().waitForFinished(); });

} // namespace tarsin
