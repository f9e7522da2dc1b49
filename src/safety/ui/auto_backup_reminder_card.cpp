/*
 * Shows or hides a warning row according to the automatic backup settings and the current time.
 * The constructor subscribes to settings changes and then calls sync() for the first state; sync()
 * asks for the reminder text, builds the row if needed and sets the visibility. Time passing
 * triggers nothing here, so a reminder that falls due without a settings change appears at the
 * next sync() call.
 */
#include "safety/ui/auto_backup_reminder_card.h"

#include "safety/auto_backup_settings.h"
#include "safety/backup_reminders.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tarsin {

AutoBackupReminderCard::AutoBackupReminderCard(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
{
    // The style sheet in build() selects by this name, which keeps the background and rounded
    // corners off the child labels.
    setObjectName(QStringLiteral("autoBackupReminderCard"));
    connect(&container.read(autoBackupSettingsProvider).settings(), &LiveValueBase::changed, this,
            &AutoBackupReminderCard::sync);
    sync();
}

void AutoBackupReminderCard::build()
{
    const AppStatusColors &status = appStatusColorsOf(palette());
    setStyleSheet(QStringLiteral("#autoBackupReminderCard { background: %1; border-radius: 8px; }")
                      .arg(cssColor(status.warningContainer)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("warning"), status.warning).pixmap(18, 18));
    row->addWidget(icon);
    m_text = makeLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("autoBackupReminder"));
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(status.onWarningContainer)));
    row->addWidget(m_text, 1);
}

QString AutoBackupReminderCard::text() const
{
    return m_text ? m_text->text() : QString();
}

void AutoBackupReminderCard::sync()
{
    const std::optional<AutoBackupSettings> settings =
        m_container.read(autoBackupSettingsProvider).current();
    // Settings that are not loaded yet give no reminder, so the card stays hidden.
    const std::optional<QString> reminder =
        settings ? autoBackupReminderText(*settings, nowUtcMillis()) : std::nullopt;
    // Most starts show no reminder: its parts are made the first time one is due.
    if (reminder && !m_text)
        build();
    // m_text also marks whether the row was built; when a reminder ends, the text is cleared so
    // text() returns an empty string.
    if (m_text)
        m_text->setText(reminder.value_or(QString()));
    setVisible(reminder.has_value());
}

} // namespace tarsin
