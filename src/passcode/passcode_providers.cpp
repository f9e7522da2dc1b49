/*
 * Wires the passcode classes together: the controller's factory reads the store and the service
 * from the container it is given, and the other two factories need nothing.
 */
#include "passcode/passcode_providers.h"

#include "shared/providers/provider_container.h"

namespace tarsin {

const Provider<PasscodeStore> passcodeStoreProvider(QStringLiteral("passcodeStoreProvider"),
                                                    [](ProviderContainer &) {
                                                        return std::make_unique<PasscodeStore>();
                                                    });

const Provider<PasscodeService>
    passcodeServiceProvider(QStringLiteral("passcodeServiceProvider"), [](ProviderContainer &) {
        return std::make_unique<PasscodeService>();
    });

const Provider<PasscodeController> passcodeControllerProvider(
    QStringLiteral("passcodeControllerProvider"), [](ProviderContainer &c) {
        // The controller keeps both as references, so the store and the service must live at least
        // as long as it does.
        return std::make_unique<PasscodeController>(c.read(passcodeStoreProvider),
                                                    c.read(passcodeServiceProvider));
    });

} // namespace tarsin
