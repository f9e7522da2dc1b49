#include "sync/sync_auth.h"

#include "shared/user_facing_error.h"

namespace tarsin {

// Provisional, until the backend client lands.
const Provider<SyncAuth> syncAuthProvider(QStringLiteral("syncAuthProvider"),
                                          [](ProviderContainer &) -> std::unique_ptr<SyncAuth> {
                                              throw InvalidStateError(QStringLiteral(
                                                  "The sync backend is not initialised."));
                                          });

} // namespace tarsin
