#pragma once

#include "sync/sync_gate.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tarsin {

class ProviderContainer;

// Follows syncGateProvider for an object that outlives it: the first read and every read
// after an invalidation (the sync screens and the start-up resume rebuild the sync state,
// and the gate with it) happen on the event loop, outside any recipe, so the follower never
// becomes a dependent that the rebuild would dispose. decisionChanged fires only when the
// decision differs from the last one given.
class SyncGateWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncGateWatch)

public:
    explicit SyncGateWatch(ProviderContainer &container, QObject *parent = nullptr);

    // None until the gate was first read.
    const std::optional<SyncGateDecision> &decision() const { return m_decision; }
    bool allows() const { return m_decision && m_decision->allowed; }

signals:
    void decisionChanged(const tarsin::SyncGateDecision &decision);

private:
    void attach();
    void evaluate();

    QPointer<ProviderContainer> m_container;
    QPointer<LiveValue<SyncGateDecision>> m_gate;
    std::optional<SyncGateDecision> m_decision;
};

} // namespace tarsin
