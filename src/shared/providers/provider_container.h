#pragma once

#include "shared/providers/provider.h"

#include <QObject>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tarsin {

// Holds the program's services: each provider's object is made on its first read, kept until
// it is invalidated or the container goes, and disposed in the reverse order of creation.
// A provider read while another is being made becomes that one's dependency, so invalidating
// it disposes its dependents too. UI thread only.
class ProviderContainer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderContainer)

public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {},
                               QObject *parent = nullptr);
    ~ProviderContainer() override;

    // The provider's object, made now when it does not exist yet. The reference stays valid
    // until the provider (or one it depends on) is invalidated or the container is disposed.
    template <class T> T &read(const Provider<T> &provider)
    {
        return *static_cast<T *>(readErased(provider));
    }

    bool exists(const ProviderBase &provider) const;

    // Disposes the object and every object made from it; the next read makes it anew.
    void invalidate(const ProviderBase &provider);

    // Replaces how a provider is made; an object made before is invalidated.
    void addOverride(ProviderOverride override);

    // Disposes every object, newest first. The container can be read again afterwards.
    void disposeAll();

signals:
    // After the provider's object was disposed by invalidate().
    void invalidated(const tarsin::ProviderBase *provider);

private:
    struct Entry
    {
        std::shared_ptr<void> object;
        std::vector<const ProviderBase *> dependents;
        quint64 order = 0;
    };

    void *readErased(const ProviderBase &provider);
    void disposeWithDependents(const ProviderBase &provider, bool notify);

    std::unordered_map<const void *, ProviderOverride::Make> m_overrides; // provider or family
    std::unordered_map<const ProviderBase *, Entry> m_entries;
    std::vector<const ProviderBase *> m_creating;
    quint64 m_nextOrder = 0;
};

} // namespace tarsin
