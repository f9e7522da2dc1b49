/*
 * Pins the texts and time limits of the backup reminder and of the backup status dot. The
 * functions under test take the current time as an argument, so the cases place a backup a chosen
 * span before a fixed moment and compare the result on both sides of each limit.
 */
#include "safety/backup_reminders.h"
#include "shared/ist_date.h"

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

constexpr std::int64_t hour = 3600000;
constexpr std::int64_t dayBackupReminders = 24 * hour;
// 10:00 IST on 6 May 2026.
const std::int64_t nowBackupReminders = istMidnightMillis(2026, 5, 6) + 10 * hour;

// lastAgo is the age of the last backup counted back from the fixed now; without it the time is
// left unset, as for a shop that has not yet had an automatic backup.
AutoBackupSettings on(AutoBackupFrequency frequency, std::optional<std::int64_t> lastAgo,
                      bool enabled = true)
{
    AutoBackupSettings settings;
    settings.enabled = enabled;
    settings.frequency = frequency;
    if (lastAgo)
        settings.lastBackupAtUtcMillis = nowBackupReminders - *lastAgo;
    return settings;
}

} // namespace

TEST(BackupRemindersTest, ReminderShowsOnlyOnceAutomaticBackupsFallBehind)
{
    struct Case
    {
        const char *what;
        AutoBackupSettings settings;
        std::optional<QString> text;
    };
    // Daily and on-close backups are reported from 3 full days on, weekly ones from 9. The text
    // counts whole days, so 4 days 5 hours reads as 4, and an hour short of 3 days gives no text.
    // When automatic backups are off, even 400 days stay silent.
    const Case cases[] = {
        {"daily, 3 days", on(AutoBackupFrequency::daily, 3 * dayBackupReminders),
         QStringLiteral("Last auto-backup was 3 days ago \u2014 check Settings.")},
        {"daily, 2 days 23 h", on(AutoBackupFrequency::daily, 3 * dayBackupReminders - hour),
         std::nullopt},
        {"on close, 4 days 5 h",
         on(AutoBackupFrequency::onClose, 4 * dayBackupReminders + 5 * hour),
         QStringLiteral("Last auto-backup was 4 days ago \u2014 check Settings.")},
        {"weekly, 8 days", on(AutoBackupFrequency::weekly, 8 * dayBackupReminders), std::nullopt},
        {"weekly, 9 days", on(AutoBackupFrequency::weekly, 9 * dayBackupReminders),
         QStringLiteral("Last auto-backup was 9 days ago \u2014 check Settings.")},
        {"on, never run, no folder", on(AutoBackupFrequency::daily, std::nullopt),
         QStringLiteral("No auto-backup yet \u2014 set it up in Settings.")},
        {"off, long ago", on(AutoBackupFrequency::daily, 400 * dayBackupReminders, false),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(autoBackupReminderText(c.settings, nowBackupReminders), c.text);
    }
}

TEST(BackupRemindersTest, DotIsFreshForUnderTwoDaysAndTellsTheIstTime)
{
    struct Case
    {
        const char *what;
        std::optional<std::int64_t> last;
        // Serves twice: it is the expected answer, and it chooses the moment at which the case is
        // read.
        bool fresh;
        QString toolTip;
    };
    // Read on the IST wall clock, whatever the machine's zone.
    const std::int64_t morning = istMidnightMillis(2026, 5, 4) + 9 * hour + 30 * 60000;
    // Both dated cases use the same backup time; only the moment of reading differs.
    const Case cases[] = {
        {"never", std::nullopt, false, QStringLiteral("No backup yet \u2014 back up in Settings")},
        {"47 h 59 min", morning, true, QStringLiteral("Last backup: 04/05/2026 09:30 IST")},
        {"48 h", morning, false,
         QStringLiteral("Last backup: 04/05/2026 09:30 IST \u2014 back up again in Settings")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh case is read one minute short of 48 hours, at 47 h 59 min, the other exactly at
        // 48 hours, so the limit itself already counts as stale. Without a last backup the moment
        // makes no difference.
        const std::int64_t at =
            c.fresh ? morning + 2 * dayBackupReminders - 60000 : morning + 2 * dayBackupReminders;
        EXPECT_EQ(isLastBackupFresh(c.last, at), c.fresh);
        EXPECT_EQ(backupStatusToolTip(c.last, at), c.toolTip);
    }
}
