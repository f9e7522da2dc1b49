#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "sync/sync_account_settings.h"
#include "sync/sync_state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

namespace tarsin {

class SyncController;

// What the sync screens ask of the sync controller: its state and its six operations. The
// screens hold no other way to the controller, so a test double can stand in for it.
class SyncActions
{
public:
    virtual ~SyncActions() = default;

    virtual const LiveValue<SyncState> &state() const = 0;
    virtual QCoro::Task<bool> sendSignInCode(QString email) = 0;
    virtual QCoro::Task<bool> verifySignInCode(QString code, QString email) = 0;
    virtual QCoro::Task<> signOutOfSync() = 0;
    virtual QCoro::Task<bool> enableSync() = 0;
    virtual QCoro::Task<bool> disableSync(ServerCopyRetention retention) = 0;
    virtual QCoro::Task<> relinkSyncDevice() = 0;
};

// The controller itself behind the screens.
class SyncControllerActions final : public SyncActions
{
public:
    explicit SyncControllerActions(SyncController &controller);

    const LiveValue<SyncState> &state() const override;
    QCoro::Task<bool> sendSignInCode(QString email) override;
    QCoro::Task<bool> verifySignInCode(QString code, QString email) override;
    QCoro::Task<> signOutOfSync() override;
    QCoro::Task<bool> enableSync() override;
    QCoro::Task<bool> disableSync(ServerCopyRetention retention) override;
    QCoro::Task<> relinkSyncDevice() override;

private:
    SyncController &m_controller;
};

// Made over syncControllerProvider, so it is made again whenever the controller is.
extern const Provider<SyncActions> syncActionsProvider;

// The state the sync screens show. Never fails to be made: a controller that cannot be built
// shows as this value's error, which the screens turn into their error view.
extern const Provider<LiveValue<SyncState>> syncScreenStateProvider;

// The build settings the screens judge: an unconfigured build shows sync as not configured.
extern const Provider<SyncAccountSettings> syncScreenSettingsProvider;

// Initialises the hosted backend's client (once per process) before the screens rebuild the
// sync providers; tests replace it.
using SyncBackendStart = std::function<QCoro::Task<>()>;
extern const Provider<SyncBackendStart> syncBackendStartProvider;

} // namespace tarsin
