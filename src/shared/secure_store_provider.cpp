/*
 * Defines the shared provider whose recipe makes a KeychainSecureStore.
 */
#include "shared/secure_store_provider.h"

namespace tarsin {

const Provider<SecureStore> secureStoreProvider(QStringLiteral("secureStoreProvider"),
                                                [](ProviderContainer &) {
                                                    // The recipe ignores its container, so the store
                                                    // depends on no other provider.
                                                    return std::make_unique<KeychainSecureStore>();
                                                });

} // namespace tarsin
