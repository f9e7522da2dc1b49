#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider_container.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tarsin {

// Keeps a widget on the current object of a live provider: reads it, calls `changed` after
// every change of its value, and reads it again whenever the provider is invalidated, as the
// lists that are read once are after every change a screen makes. While that new read loads the
// owner keeps what it shows, so a list does not flash a loading view after each change. The
// first read does not call `changed`: the owner renders once the binding is in place.
template <class T> class LiveBinding final
{
public:
    LiveBinding(ProviderContainer &container, const Provider<LiveValue<T>> &provider,
                QObject *context, std::function<void()> changed)
        : m_container(&container)
        , m_provider(&provider)
        , m_context(context)
        , m_changed(std::move(changed))
    {
        QObject::connect(m_container, &ProviderContainer::invalidated, m_context,
                         [this](const ProviderBase *invalidated) {
                             if (invalidated == m_provider) {
                                 bind();
                                 if (m_live->value() || m_live->hasError())
                                     m_changed();
                             }
                         });
        bind();
    }
    LiveBinding(const LiveBinding &) = delete;
    LiveBinding &operator=(const LiveBinding &) = delete;

    const LiveValue<T> &live() const { return *m_live; }
    // The value last read, kept while a new read loads: what the owner shows meanwhile.
    const std::optional<T> &latest() const { return m_last; }
    // Makes the provider read again; the binding follows.
    void reload() { m_container->invalidate(*m_provider); }

private:
    void bind()
    {
        // The container has already disposed of the previous object when this runs.
        m_live = &m_container->read(*m_provider);
        keepLatest();
        QObject::connect(m_live, &LiveValueBase::changed, m_context, [this] {
            keepLatest();
            m_changed();
        });
    }
    void keepLatest()
    {
        if (m_live->value())
            m_last = m_live->value();
    }

    ProviderContainer *m_container;
    const Provider<LiveValue<T>> *m_provider;
    QObject *m_context;
    std::function<void()> m_changed;
    LiveValue<T> *m_live = nullptr;
    std::optional<T> m_last;
};

} // namespace tarsin
