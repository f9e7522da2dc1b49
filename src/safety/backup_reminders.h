#pragma once

#include "safety/auto_backup_settings.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin {

// Whether automatic backups are on and have fallen behind at `now`: never run, or not for 9
// days (weekly) or 3 days (daily and on close).
bool isAutoBackupStale(const AutoBackupSettings &settings, std::int64_t now);

// The dashboard's reminder, or nothing while automatic backups are not behind.
std::optional<QString> autoBackupReminderText(const AutoBackupSettings &settings, std::int64_t now);

// A backup of any kind less than 48 hours before `now`.
bool isLastBackupFresh(std::optional<std::int64_t> lastBackup, std::int64_t now);

// The top bar's status dot tooltip, the time on the IST wall clock.
QString backupStatusToolTip(std::optional<std::int64_t> lastBackup, std::int64_t now);

} // namespace tarsin
