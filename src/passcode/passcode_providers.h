/*
 * Declares the providers through which other code reaches the passcode store, the passcode service
 * and the controller built on them.
 */
#pragma once

#include "passcode/passcode_controller.h"
#include "passcode/passcode_service.h"
#include "passcode/passcode_store.h"
#include "shared/providers/provider.h"

namespace tarsin {

extern const Provider<PasscodeStore> passcodeStoreProvider;
extern const Provider<PasscodeService> passcodeServiceProvider;
extern const Provider<PasscodeController> passcodeControllerProvider;

} // namespace tarsin
