#pragma once

#include "platform/secure_store.h"
#include "shared/providers/provider.h"

namespace tarsin {

// The platform's credential store; tests override it with an InMemorySecureStore.
extern const Provider<SecureStore> secureStoreProvider;

} // namespace tarsin
