/*
 * Builds a settings card that mirrors one watched SyncState and opens two dialogs. The constructor
 * lays out the fixed widgets, then starts the watch, and render redraws the card from the watch's
 * present value at each change signal. The status chip is the one part created and deleted as the
 * state changes. With no backend configured the constructor stops after a single line of text, and
 * neither the watch nor the buttons exist.
 */
#include "sync/ui/sync_settings_card.h"

#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"
#include "sync/cloud_sync_dialog_state.h"
#include "sync/sync_actions.h"
#include "sync/sync_status_texts.h"
#include "sync/ui/cloud_sync_dialog.h"
#include "sync/ui/sync_identity_row.h"
#include "sync/ui/sync_status_dialog.h"
#include "sync/ui/sync_status_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

SyncSettingsCard::SyncSettingsCard(ProviderContainer &container, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Cloud sync"),
                          QStringLiteral("Optional. Sync this shop across your devices."), parent,
                          QStringLiteral("syncSettingsCard"))
    , m_container(container)
{
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    body()->setSpacing(12);
    m_statusText =
        makeLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("sync_card_status_text"));
    m_statusText->setWordWrap(true);
    // A build without a backend has nothing to sign in to: it says so and offers nothing.
    if (!container.read(syncScreenSettingsProvider).isConfigured()) {
        m_statusText->setText(kSyncNotConfiguredText);
        body()->addWidget(m_statusText);
        // Leaving here keeps the banner, identity row, button and watch pointers null. That holds
        // because render, which uses them unchecked, is called and connected only further down.
        return;
    }

    m_banner = new QFrame(this);
    m_banner->setObjectName(QStringLiteral("sync_relink_required_banner"));
    // The id selector ties the background to the object name set just above, so the two must
    // change together; the QLabel rule reaches the icon and text inside the banner.
    m_banner->setStyleSheet(
        QStringLiteral("QFrame#sync_relink_required_banner { background: %1; border-radius: 8px; }"
                       " QLabel { color: %2; }")
            .arg(cssColor(scheme.errorContainer), cssColor(scheme.onErrorContainer)));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(12, 10, 12, 10);
    banner->setSpacing(10);
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setPixmap(appIcon(QStringLiteral("error"), scheme.error).pixmap(20, 20));
    banner->addWidget(bannerIcon, 0, Qt::AlignTop);
    m_bannerText = makeLabel(QString(), TextSlot::BodyMedium, m_banner,
                             QStringLiteral("syncRelinkBannerText"));
    m_bannerText->setWordWrap(true);
    banner->addWidget(m_bannerText, 1);
    body()->addWidget(m_banner);

    body()->addWidget(m_statusText);

    m_identity = new SyncIdentityRow(this);
    body()->addWidget(m_identity);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_statusButton = makeButton(QStringLiteral("Sync status"), ButtonVariant::Plain, this,
                                QStringLiteral("open_sync_diagnostics_button"));
    m_statusButton->setIcon(appIcon(QStringLiteral("info"), scheme.primary));
    buttons->addWidget(m_statusButton);
    m_openButton = makeButton(QString(), ButtonVariant::Filled, this,
                              QStringLiteral("open_enable_sync_button"));
    buttons->addWidget(m_openButton);
    body()->addLayout(buttons);
    // A QCoro task starts running at the call and goes on after the returned object is dropped, so
    // the click handlers need not await it.
    connect(m_statusButton, &QPushButton::clicked, this, [this] { openStatus(); });
    connect(m_openButton, &QPushButton::clicked, this, [this] { openCloudSync(); });

    // The watch starts only after the widgets that render fills exist. The direct call to render
    // then draws the present state without waiting for a first signal.
    m_state = new ProviderWatch<SyncState>(container, syncScreenStateProvider, this);
    connect(m_state, &ProviderWatchBase::changed, this, &SyncSettingsCard::render);
    render();
}

void SyncSettingsCard::render()
{
    // While the state loads, or when it failed, the device counts as neither enabled nor
    // waiting to re-link.
    const SyncState state = m_state->value() ? *m_state->value() : SyncState{};
    const ColorScheme &scheme = appThemeOf(palette()).scheme;

    // relinkRequired is tested apart from enabled, so the banner can stand above either status
    // text.
    m_banner->setVisible(state.relinkRequired);
    m_bannerText->setText(state.relinkRequired ? syncRelinkRequiredText(state) : QString());
    m_statusText->setText(
        state.enabled ? QStringLiteral("Sync is enabled on this device.")
                      : QStringLiteral("Sync is off. Enable it to keep this shop in step across "
                                       "your desktop and mobile."));
    // The chip exists only while sync is enabled: watching the status keeps the engine
    // running, which a device without sync has no use for.
    if (state.enabled && !m_indicator) {
        m_indicator = new SyncStatusIndicator(m_container, this);
        // The position is looked up rather than fixed: with the status text at index 3, the chip
        // goes in at 4 and the identity row moves to 5.
        body()->insertWidget(body()->indexOf(m_statusText) + 1, m_indicator, 0, Qt::AlignLeft);
    } else if (!state.enabled && m_indicator) {
        // Deleting the widget also takes it out of the layout. The pointer must be nulled with it,
        // or the next enabling would create no chip and the next disabling would delete it twice.
        delete m_indicator;
        m_indicator = nullptr;
    }
    m_identity->setNotice(syncIdentityNotice(state));
    m_statusButton->setVisible(state.enabled);
    m_openButton->setText(state.enabled ? QStringLiteral("Manage sync")
                                        : QStringLiteral("Enable sync"));
    m_openButton->setIcon(
        appIcon(state.enabled ? QStringLiteral("cloudDone") : QStringLiteral("cloudSync"),
                scheme.onPrimary));
}

QCoro::Task<> SyncSettingsCard::openCloudSync()
{
    co_await openCloudSyncDialog(this, m_container);
}

QCoro::Task<> SyncSettingsCard::openStatus()
{
    co_await openSyncStatusDialog(this, m_container);
}

} // namespace tarsin
