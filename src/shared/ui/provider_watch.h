#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider_container.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <optional>

namespace tarsin {

// Keeps a screen on one provider's live value: changed() fires for every new state, and the
// watch follows the provider across an invalidation (a test override, a container reset) by
// reading it again. While a new read loads the last value stands, so a screen does not flash a
// loading view. The first read happens in the constructor, before anyone listens: the owner
// renders once the watch is in place.
class ProviderWatchBase : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProviderWatchBase)

signals:
    void changed();

protected:
    explicit ProviderWatchBase(QObject *parent)
        : QObject(parent)
    {
    }
};

template <class T> class ProviderWatch final : public ProviderWatchBase
{
public:
    ProviderWatch(ProviderContainer &container, const Provider<LiveValue<T>> &provider,
                  QObject *parent)
        : ProviderWatchBase(parent)
        , m_container(&container)
        , m_provider(&provider)
    {
        attach();
        connect(&container, &ProviderContainer::invalidated, this,
                [this](const ProviderBase *gone) {
                    if (gone != m_provider)
                        return;
                    m_live = nullptr;
                    // Read again once the container has finished disposing.
                    QMetaObject::invokeMethod(
                        this, [this] { attach(); }, Qt::QueuedConnection);
                });
    }

    bool isLoading() const { return !value() && !hasError(); }
    bool hasError() const { return m_live && m_live->hasError(); }
    QString errorText() const { return m_live ? m_live->errorText() : QString(); }
    // The provider's value, or the last one while it reads again; none on an error.
    const T *value() const
    {
        if (hasError())
            return nullptr;
        if (m_live && m_live->state() == LiveValueBase::State::Value && m_live->value())
            return &*m_live->value();
        return m_last ? &*m_last : nullptr;
    }

private:
    void attach()
    {
        if (!m_container)
            return;
        LiveValue<T> *live = &m_container->read(*m_provider);
        if (live != m_live) { // two invalidations before a re-read queue two attaches
            m_live = live;
            connect(live, &LiveValueBase::changed, this, [this] {
                keepLatest();
                emit changed();
            });
        }
        keepLatest();
        emit changed();
    }
    void keepLatest()
    {
        if (m_live && m_live->state() == LiveValueBase::State::Value && m_live->value())
            m_last = m_live->value();
    }

    QPointer<ProviderContainer> m_container;
    const Provider<LiveValue<T>> *m_provider;
    QPointer<LiveValue<T>> m_live;
    std::optional<T> m_last;
};

} // namespace tarsin
