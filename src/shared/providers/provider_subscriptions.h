#pragma once

#include "shared/providers/provider.h"
#include "shared/providers/provider_container.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace tarsin {

// Keeps one provider's object alive for as long as it lives: the object is read now and
// read again after every invalidation of the provider, so whatever the object starts keeps
// running. A recipe that fails is tried again at the next invalidation.
class ProviderSubscription final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderSubscription)

public:
    ProviderSubscription(ProviderContainer &container, const ProviderBase &provider,
                         std::function<void(ProviderContainer &)> read);
    ~ProviderSubscription() override;

private:
    void readNow();

    ProviderContainer &m_container;
    std::function<void(ProviderContainer &)> m_read;
    QString m_name;
};

template <class T>
std::unique_ptr<ProviderSubscription> subscribeTo(ProviderContainer &container,
                                                  const Provider<T> &provider)
{
    return std::make_unique<ProviderSubscription>(
        container, provider, [&provider](ProviderContainer &c) { c.read(provider); });
}

// The subscriptions a view keeps for its whole life; closed when it goes.
class ProviderSubscriptions final
{
public:
    void add(std::unique_ptr<ProviderSubscription> subscription)
    {
        m_subscriptions.push_back(std::move(subscription));
    }
    std::size_t size() const { return m_subscriptions.size(); }
    void closeAll() { m_subscriptions.clear(); }

private:
    std::vector<std::unique_ptr<ProviderSubscription>> m_subscriptions;
};

} // namespace tarsin
