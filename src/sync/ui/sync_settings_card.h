#pragma once

#include "shared/ui/provider_watch.h"
#include "shared/ui/settings_section_card.h"
#include "sync/sync_state.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace tarsin {

class ProviderContainer;
class SyncIdentityRow;
class SyncStatusIndicator;

// "Cloud sync" on the Security & Sync settings page: whether sync is on, its status chip and
// identity, and the ways into the Cloud sync and status dialogs. A build without a sync
// backend shows that sync is not configured, and nothing to press.
class SyncSettingsCard final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncSettingsCard)

public:
    SyncSettingsCard(ProviderContainer &container, QWidget *parent);

    QCoro::Task<> openCloudSync();
    QCoro::Task<> openStatus();

private:
    void render();

    ProviderContainer &m_container;
    ProviderWatch<SyncState> *m_state = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QLabel *m_statusText;
    SyncStatusIndicator *m_indicator = nullptr;
    SyncIdentityRow *m_identity = nullptr;
    QPushButton *m_statusButton = nullptr;
    QPushButton *m_openButton = nullptr;
};

} // namespace tarsin
