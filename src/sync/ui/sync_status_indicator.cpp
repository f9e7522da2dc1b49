/*
 * Keeps a push button in step with the watched sync status. Every change runs render, which turns
 * the latest snapshot into a chip and either hides the button or redraws it. A click starts the
 * status dialog.
 */
#include "sync/ui/sync_status_indicator.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "sync/sync_status_provider.h"
#include "sync/sync_status_texts.h"
#include "sync/ui/sync_status_dialog.h"
#include "sync/ui/sync_status_header.h"

namespace tarsin {

SyncStatusIndicator::SyncStatusIndicator(ProviderContainer &container, QWidget *parent)
    : QPushButton(parent)
    , m_container(container)
    , m_status(new ProviderWatch<SyncStatusSnapshot>(container, syncStatusProvider, this))
{
    setObjectName(QStringLiteral("sync_status_indicator"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    setIconSize(QSize(16, 16));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The task is not awaited: a QCoro task starts running when it is called and goes on after the
    // handle is dropped.
    connect(this, &QPushButton::clicked, this, [this] { openSyncStatusDialog(this, m_container); });
    connect(m_status, &ProviderWatchBase::changed, this, &SyncStatusIndicator::render);
    // Draws the first state directly, without waiting for a change signal.
    render();
}

void SyncStatusIndicator::render()
{
    // Until the watch holds a value, the status counts as disabled.
    const SyncStatusSnapshot snapshot =
        m_status->value() ? *m_status->value() : SyncStatusSnapshot::disabledSnapshot();
    const std::optional<SyncStatusChip> chip = syncStatusChipFor(snapshot);
    setVisible(chip.has_value());
    if (!chip)
        return;
    const QColor colour = syncToneColour(palette(), chip->tone);
    setIcon(appIcon(chip->icon, colour));
    setText(chip->label);
    setToolTip(chip->toolTip);
    setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; "
                                 "border: 1px solid %1; border-radius: 12px; "
                                 "padding: 2px 10px; }")
                      .arg(cssColor(colour)));
}

} // namespace tarsin
