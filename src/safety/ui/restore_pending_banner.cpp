/*
 * Builds a strip with a warning icon, a text and a restart button, then leaves its visibility to
 * RestoreStaging. The constructor sets up the row once, and each change signal runs sync, which
 * reads the staged state afresh. A click only asks for the restart through requestRestart.
 */
#include "safety/ui/restore_pending_banner.h"

#include "safety/restore_staging.h"
#include "safety/ui/restart_request.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tarsin {

const QString RestorePendingBanner::text = QStringLiteral(
    "A restore is waiting for Tarsin to restart, so nothing can be saved now. Restart to open "
    "the restored books.");

RestorePendingBanner::RestorePendingBanner(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("restorePendingBanner"));
    const AppStatusColors &status = appStatusColorsOf(palette());
    // The selector names this object, so the background colours the strip alone and not its
    // children; it stops matching if the object name above changes.
    setStyleSheet(QStringLiteral("#restorePendingBanner { background: %1; }")
                      .arg(cssColor(status.warningContainer)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 24, 8);
    row->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("warning"), status.warning).pixmap(18, 18));
    row->addWidget(icon);
    QLabel *label =
        makeLabel(text, TextSlot::BodyMedium, this, QStringLiteral("restorePendingBannerText"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(status.onWarningContainer)));
    row->addWidget(label, 1);
    QPushButton *restart = makeButton(QStringLiteral("Restart now"), ButtonVariant::Filled, this,
                                      QStringLiteral("restorePendingBannerRestart"));
    row->addWidget(restart);
    connect(restart, &QPushButton::clicked, this, [] { requestRestart(); });
    connect(&RestoreStaging::instance(), &RestoreStaging::changed, this,
            &RestorePendingBanner::sync);
    // The signal tells only of later changes, so a strip built while a restore is already staged
    // needs this first reading.
    sync();
}

void RestorePendingBanner::sync()
{
    setVisible(RestoreStaging::instance().isStaged());
}

} // namespace tarsin
