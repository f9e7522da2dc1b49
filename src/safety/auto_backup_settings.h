#pragma once

#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "shared/user_facing_error.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarsin {

enum class AutoBackupFrequency {
    daily,
    weekly,
    onClose,
};

// The stored name ("daily", "weekly", "onClose") and the label on screen.
QString autoBackupFrequencyName(AutoBackupFrequency frequency);
QString autoBackupFrequencyLabel(AutoBackupFrequency frequency);

// The user's choices for automatic backups and the moment of the last one.
struct AutoBackupSettings
{
    bool enabled = false;
    AutoBackupFrequency frequency = AutoBackupFrequency::daily;
    int retentionN = 7;
    std::optional<QString> backupFolderPath;
    std::optional<std::int64_t> lastBackupAtUtcMillis;

    bool hasFolder() const { return backupFolderPath && !backupFolderPath->isEmpty(); }
    bool operator==(const AutoBackupSettings &) const = default;
};

// "auto_backup.json" exists but cannot be used; reported rather than read as "switched off".
class AutoBackupSettingsDamagedError final : public UserFacingError
{
public:
    AutoBackupSettingsDamagedError();
};

// "auto_backup.json" in the application-support folder.
class AutoBackupStore final
{
public:
    // The folder is asked for on each use; by default ensureAppSupportDirectory().
    explicit AutoBackupStore(std::function<QString()> folder = {});

    QString filePath() const;
    // The defaults without a file; missing or null members take their default and an
    // unknown frequency reads as daily. Throws AutoBackupSettingsDamagedError for content
    // that is not an object or a member of another type.
    AutoBackupSettings load() const;
    // Every member, through a temporary file renamed over the old one; throws
    // FileOperationError.
    void save(const AutoBackupSettings &settings) const;
    void setLastBackupAt(std::int64_t millis) const;

private:
    std::function<QString()> m_folder;
};

// What the screens and the auto-backup host watch: the settings as last loaded.
class AutoBackupSettingsNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoBackupSettingsNotifier)

public:
    explicit AutoBackupSettingsNotifier(AutoBackupStore store, QObject *parent = nullptr);

    LiveValue<AutoBackupSettings> &settings() { return m_settings; }
    // The loaded settings, or none while loading or after a failure.
    std::optional<AutoBackupSettings> current() const;
    // Saves, then reads the file again; throws what the store's save throws.
    void save(const AutoBackupSettings &settings);
    void refresh();
    const AutoBackupStore &store() const { return m_store; }

private:
    AutoBackupStore m_store;
    LiveValue<AutoBackupSettings> m_settings;
};

extern const Provider<AutoBackupStore> autoBackupStoreProvider;
extern const Provider<AutoBackupSettingsNotifier> autoBackupSettingsProvider;

} // namespace tarsin
