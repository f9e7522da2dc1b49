/*
 * Shows a small person icon and a muted line of text, both built once; setNotice alone then
 * decides the text and whether the row can be seen.
 */
#include "sync/ui/sync_identity_row.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tarsin {

SyncIdentityRow::SyncIdentityRow(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("syncIdentityRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("person"), appThemeOf(palette()).scheme.onSurfaceVariant)
                        .pixmap(16, 16));
    row->addWidget(icon);
    m_text = makeMutedLabel(QString(), TextSlot::BodySmall, this,
                            QStringLiteral("sync_signed_in_as_text"));
    row->addWidget(m_text, 1);
    setNotice(std::nullopt);
}

void SyncIdentityRow::setNotice(const std::optional<QString> &email)
{
    m_text->setText(email ? QStringLiteral("Signed in as ") + *email : QString());
    // Only the presence of a value counts: an optional holding an empty string would still show
    // the row, with the bare prefix.
    setVisible(email.has_value());
}

} // namespace tarsin
