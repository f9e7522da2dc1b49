#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "sync/sync_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace tarsin {

class ProviderContainer;
class SyncAuth;

// Holds SyncState: built from the stored session and the registration file, then replaced
// by every operation. Failures of the operations become the state's message, never an
// exception to the screens; busy is true while one runs.
class SyncController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncController)

public:
    // Starts the build at once; the state is loading until it ends.
    explicit SyncController(ProviderContainer &container, QObject *parent = nullptr);
    ~SyncController() override;

    const LiveValue<SyncState> &state() const { return m_state; }
    // The loaded state, or the empty state while loading or after a failed build.
    SyncState currentSyncState() const;
    // Ends when the build has ended, loaded or failed.
    QCoro::Task<> whenBuilt();

    QCoro::Task<bool> sendSignInCode(QString email);
    QCoro::Task<bool> verifySignInCode(QString code, QString email);
    QCoro::Task<> signOutOfSync();
    QCoro::Task<bool> enableSync();
    QCoro::Task<bool> disableSync(ServerCopyRetention retention);
    QCoro::Task<> relinkSyncDevice();

private:
    QCoro::Task<> build();
    void publish(SyncState state);
    // A copy of the current state with the changes, published.
    void update(const SyncStateChanges &changes);
    SyncAuth &auth();

    ProviderContainer &m_container;
    LiveValue<SyncState> m_state;
    // Read while the controller is made, so that rebuilding the account's sign-in rebuilds
    // the controller too; none when that read failed.
    SyncAuth *m_auth = nullptr;
};

extern const Provider<SyncController> syncControllerProvider;

} // namespace tarsin
