#include "sync/sync_controller.h"

#include "shared/providers/provider_container.h"
#include "sync/sync_device_files.h"

#include <QCoro/QCoroSignal>

namespace tarsin {

SyncController::SyncController(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    build();
}

SyncController::~SyncController() = default;

SyncState SyncController::currentSyncState() const
{
    if (m_state.state() != LiveValueBase::State::Value)
        return {};
    return m_state.value().value_or(SyncState{});
}

QCoro::Task<> SyncController::whenBuilt()
{
    if (m_state.isLoading())
        co_await qCoro(&m_state, &LiveValueBase::changed);
}

// Provisional: the registration alone, until the account side lands.
QCoro::Task<> SyncController::build()
{
    SyncState state;
    if (const auto registration =
            m_container.read(syncRegistrationStoreProvider).loadSyncRegistration()) {
        state.orgId = registration->orgId;
        state.series = registration->series;
        state.enabled = true;
    }
    publish(state);
    co_return;
}

void SyncController::publish(SyncState state)
{
    m_state.setValue(std::move(state));
}

QCoro::Task<bool> SyncController::sendSignInCode(QString)
{
    co_return false;
}

QCoro::Task<bool> SyncController::verifySignInCode(QString, QString)
{
    co_return false;
}

QCoro::Task<> SyncController::signOutOfSync()
{
    co_return;
}

QCoro::Task<bool> SyncController::enableSync()
{
    co_return false;
}

QCoro::Task<bool> SyncController::disableSync(ServerCopyRetention)
{
    co_return false;
}

QCoro::Task<> SyncController::relinkSyncDevice()
{
    co_return;
}

const Provider<SyncController>
    syncControllerProvider(QStringLiteral("syncControllerProvider"), [](ProviderContainer &c) {
        return std::make_unique<SyncController>(c);
    });

} // namespace tarsin
