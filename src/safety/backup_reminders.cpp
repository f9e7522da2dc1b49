/*
 * Judges the age of the last backup for the texts shown to the user. The auto-backup reminder
 * allows for the chosen frequency, while the tool tip applies one fixed limit of two days to
 * whatever moment it is given.
 */
#include "safety/backup_reminders.h"

#include "shared/ist_date.h"

namespace tarsin {

namespace {

constexpr std::int64_t dayMillisBackupReminders = 86400000;

} // namespace

bool isAutoBackupStale(const AutoBackupSettings &settings, std::int64_t now)
{
    if (!settings.enabled)
        return false;
    if (!settings.lastBackupAtUtcMillis)
        return true;
    // Two days of grace beyond the interval: 7 + 2 = 9 days for weekly and 1 + 2 = 3 for daily.
    // On-close settings use the 3 days too.
    const std::int64_t threshold =
        (settings.frequency == AutoBackupFrequency::weekly ? 9 : 3) * dayMillisBackupReminders;
    return now - *settings.lastBackupAtUtcMillis >= threshold;
}

std::optional<QString> autoBackupReminderText(const AutoBackupSettings &settings, std::int64_t now)
{
    if (!isAutoBackupStale(settings, now))
        return std::nullopt;
    if (!settings.lastBackupAtUtcMillis)
        return QStringLiteral("No auto-backup yet \u2014 set it up in Settings.");
    // Whole days, rounded down: an age of 3.9 days reads as 3. The staleness check above lets
    // nothing under 3 days through, so the plural "days" fits.
    const std::int64_t days = (now - *settings.lastBackupAtUtcMillis) / dayMillisBackupReminders;
    return QStringLiteral("Last auto-backup was %1 days ago \u2014 check Settings.").arg(days);
}

bool isLastBackupFresh(std::optional<std::int64_t> lastBackup, std::int64_t now)
{
    // An age of exactly two days, 172800000 ms, is no longer fresh; a moment later than now counts
    // as fresh.
    return lastBackup && now - *lastBackup < 2 * dayMillisBackupReminders;
}

QString backupStatusToolTip(std::optional<std::int64_t> lastBackup, std::int64_t now)
{
    if (!lastBackup)
        return QStringLiteral("No backup yet \u2014 back up in Settings");
    QString text =
        QStringLiteral("Last backup: ") + formatIstDateTime(*lastBackup) + QStringLiteral(" IST");
    if (!isLastBackupFresh(lastBackup, now))
        text += QStringLiteral(" \u2014 back up again in Settings");
    return text;
}

} // namespace tarsin
