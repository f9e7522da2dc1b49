/*
 * Puts the sync controller behind the interface the screens use and builds the providers they
 * read. Operations go straight through to the controller, while its state reaches the screens
 * through a second value that mirrors it. That mirror lets a controller that failed to build
 * appear as an error value instead of an exception.
 */
#include "sync/sync_actions.h"

#include "shared/providers/provider_container.h"
#include "sync/sync_backend.h"
#include "sync/sync_controller.h"

namespace tarsin {

SyncControllerActions::SyncControllerActions(SyncController &controller)
    : m_controller(controller)
{
}

const LiveValue<SyncState> &SyncControllerActions::state() const
{
    return m_controller.state();
}

// Not a coroutine itself: the controller's task is handed back as it is, so this object is not
// touched once the call returns.
QCoro::Task<bool> SyncControllerActions::sendSignInCode(QString email)
{
    return m_controller.sendSignInCode(std::move(email));
}

QCoro::Task<bool> SyncControllerActions::verifySignInCode(QString code, QString email)
{
    return m_controller.verifySignInCode(std::move(code), std::move(email));
}

QCoro::Task<> SyncControllerActions::signOutOfSync()
{
    return m_controller.signOutOfSync();
}

QCoro::Task<bool> SyncControllerActions::enableSync()
{
    return m_controller.enableSync();
}

QCoro::Task<bool> SyncControllerActions::disableSync(ServerCopyRetention retention)
{
    return m_controller.disableSync(retention);
}

QCoro::Task<> SyncControllerActions::relinkSyncDevice()
{
    return m_controller.relinkSyncDevice();
}

const Provider<SyncActions>
    syncActionsProvider(QStringLiteral("syncActionsProvider"), [](ProviderContainer &c) {
        return std::make_unique<SyncControllerActions>(c.read(syncControllerProvider));
    });

const Provider<LiveValue<SyncState>> syncScreenStateProvider(
    QStringLiteral("syncScreenStateProvider"),
    [](ProviderContainer &c) -> std::unique_ptr<LiveValue<SyncState>> {
        const LiveValue<SyncState> *state = nullptr;
        try {
            state = &c.read(syncActionsProvider).state();
        } catch (...) {
            auto failed = std::make_unique<LiveValue<SyncState>>();
            failed->setError(std::current_exception());
            return failed;
        }
        // No state is copied here. Each read goes through the captured pointer, so the
        // controller's state has to outlive this value.
        auto value = std::make_unique<LiveValue<SyncState>>(LiveValue<SyncState>::Source{
            [state] { return state->state(); }, [state] { return state->error(); },
            [state]() -> const std::optional<SyncState> & { return state->value(); }});
        // The source functions only answer when asked; without this forwarding, listeners on this
        // value would not hear of a change.
        QObject::connect(state, &LiveValueBase::changed, value.get(), &LiveValueBase::changed);
        return value;
    });

const Provider<SyncAccountSettings> syncScreenSettingsProvider(
    QStringLiteral("syncScreenSettingsProvider"), [](ProviderContainer &) {
        return std::make_unique<SyncAccountSettings>(syncBackendSettings());
    });

const Provider<SyncBackendStart>
    syncBackendStartProvider(QStringLiteral("syncBackendStartProvider"), [](ProviderContainer &) {
        // Being a coroutine, it keeps an exception from the initialisation in the task, and
        // whoever awaits the task receives it.
        return std::make_unique<SyncBackendStart>([]() -> QCoro::Task<> {
            ensureBackendInitialized();
            co_return;
        });
    });

} // namespace tarsin
