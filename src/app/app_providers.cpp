/*
 * Defines the sidebar flag's provider, whose factory hands out a live boolean only after setting
 * it to false.
 */
#include "app/app_providers.h"

#include "shared/providers/provider_container.h"

namespace tarsin {

const Provider<LiveValue<bool>>
    sidebarCollapsedProvider(QStringLiteral("sidebarCollapsedProvider"), [](ProviderContainer &) {
        auto collapsed = std::make_unique<LiveValue<bool>>();
        collapsed->setValue(false);
        return collapsed;
    });

} // namespace tarsin
