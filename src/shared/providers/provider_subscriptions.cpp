#include "shared/providers/provider_subscriptions.h"

#include "shared/app_log.h"
#include "shared/providers/provider_container.h"

#include <QTimer>

namespace tarsin {

ProviderSubscription::ProviderSubscription(ProviderContainer &container,
                                           const ProviderBase &provider,
                                           std::function<void(ProviderContainer &)> read)
    : m_container(container)
    , m_read(std::move(read))
    , m_name(provider.name())
{
    m_read(m_container);
    connect(&container, &ProviderContainer::invalidated, this,
            [this, target = &provider](const ProviderBase *invalidated) {
                // Read once the invalidation has finished, never from inside it.
                if (invalidated == target)
                    QTimer::singleShot(0, this, &ProviderSubscription::readNow);
            });
}

ProviderSubscription::~ProviderSubscription() = default;

void ProviderSubscription::readNow()
{
    try {
        m_read(m_container);
    } catch (const std::exception &failure) {
        // Nothing to keep alive until the recipe succeeds; the next invalidation tries again.
        (void)appLog(QStringLiteral("provider subscription: could not read ") + m_name, failure);
    }
}

} // namespace tarsin
