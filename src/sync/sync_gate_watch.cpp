/*
 * Relays the gate's decision across rebuilds of its provider. Construction and an invalidation of
 * the gate both queue attach, which reads the provider, subscribes and evaluates; evaluate
 * compares with the remembered decision before it emits.
 */
#include "sync/sync_gate_watch.h"

#include "shared/app_log.h"
#include "shared/providers/provider_container.h"

namespace tarsin {

SyncGateWatch::SyncGateWatch(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(&container)
{
    connect(&container, &ProviderContainer::invalidated, this, [this](const ProviderBase *gone) {
        if (gone != &syncGateProvider)
            return;
        m_gate = nullptr;
        QMetaObject::invokeMethod(this, &SyncGateWatch::attach, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(this, &SyncGateWatch::attach, Qt::QueuedConnection);
}

void SyncGateWatch::attach()
{
    // Two invalidations can queue two calls; the second finds m_gate set and returns, so the
    // signal is not connected twice.
    if (!m_container || m_gate)
        return;
    try {
        m_gate = &m_container->read(syncGateProvider);
    } catch (const std::exception &failure) {
        appLog(QStringLiteral("sync gate"), failure);
        return;
    }
    connect(m_gate.data(), &LiveValueBase::changed, this, &SyncGateWatch::evaluate);
    evaluate();
}

void SyncGateWatch::evaluate()
{
    if (!m_gate)
        return;
    // A gate without a loaded value is judged like a missing state, a denial.
    const SyncGateDecision decision = m_gate->state() == LiveValueBase::State::Value
                                          ? m_gate->value().value_or(SyncGateDecision{})
                                          : decideSyncGate(std::nullopt, std::nullopt);
    if (m_decision == decision)
        return;
    m_decision = decision;
    emit decisionChanged(decision);
}

} // namespace tarsin
