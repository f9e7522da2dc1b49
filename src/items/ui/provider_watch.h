#pragma once

#include "app/providers/live_value.h"
#include "app/providers/provider_container.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace tarsin {

// Follows one provider's live value across invalidations: a one-time read that a screen
// invalidates after a change is read again, and changed() fires for every new state.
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
                    emit changed();
                });
    }

    bool isLoading() const { return !m_live || m_live->isLoading(); }
    bool hasError() const { return m_live && m_live->hasError(); }
    QString errorText() const { return m_live ? m_live->errorText() : QString(); }
    // Set only while the provider holds a value.
    const T *value() const
    {
        return m_live && m_live->state() == LiveValueBase::State::Value && m_live->value()
                   ? &*m_live->value()
                   : nullptr;
    }

private:
    void attach()
    {
        if (!m_container)
            return;
        m_live = &m_container->read(*m_provider);
        connect(m_live.data(), &LiveValueBase::changed, this, &ProviderWatchBase::changed,
                Qt::UniqueConnection);
        emit changed();
    }

    QPointer<ProviderContainer> m_container;
    const Provider<LiveValue<T>> *m_provider;
    QPointer<LiveValue<T>> m_live;
};

} // namespace tarsin
