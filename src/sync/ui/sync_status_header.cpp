/*
 * Draws the head of the sync status dialog, an icon beside a fixed title, and turns a tone into a
 * colour of the current theme. Icon name and tone both follow from the phase, so a new phase
 * replaces the pixmap and leaves the title alone.
 */
#include "sync/ui/sync_status_header.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tarsin {

QColor syncToneColour(const QPalette &palette, SyncTone tone)
{
    const ColorScheme &scheme = appThemeOf(palette).scheme;
    switch (tone) {
    case SyncTone::primary:
        return scheme.primary;
    case SyncTone::muted:
        return scheme.onSurfaceVariant;
    case SyncTone::error:
        break;
    }
    // The error tone leaves the switch to end here, so a value outside the enumerators also gets a
    // colour.
    return scheme.error;
}

SyncStatusHeader::SyncStatusHeader(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
{
    setObjectName(QStringLiteral("syncStatusHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_icon->setObjectName(QStringLiteral("syncStatusHeaderIcon"));
    row->addWidget(m_icon);
    row->addWidget(makeLabel(QStringLiteral("Cloud sync"), TextSlot::TitleLarge, this,
                             QStringLiteral("syncStatusHeading")),
                   1);
    setPhase(SyncPhase::disabled);
}

void SyncStatusHeader::setPhase(SyncPhase phase)
{
    const SyncStatusIcon icon = syncStatusHeaderIcon(phase);
    m_iconName = icon.icon;
    // The colour is painted into the pixmap from the palette as it is at this call.
    m_icon->setPixmap(appIcon(icon.icon, syncToneColour(palette(), icon.tone)).pixmap(40, 40));
}

} // namespace tarsin
