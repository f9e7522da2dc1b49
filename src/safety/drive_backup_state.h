#pragma once

#include "shared/providers/provider.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarsin {

// The Drive client of this build: two build settings, both empty unless the build was given
// them. Without a client id the build has no Drive backup.
struct DriveBackupConfig
{
    QString clientId;
    QString clientSecret;

    bool isConfigured() const { return !clientId.isEmpty(); }
};

// "drive_backup.json": whether the user switched the upload on and connected an account, and
// how the last upload went.
struct DriveBackupState
{
    bool enabled = false;
    bool connected = false;
    std::optional<std::int64_t> connectedAtUtcMillis;
    std::optional<std::int64_t> lastUploadUtcMillis;
    std::optional<QString> lastError;

    bool operator==(const DriveBackupState &) const = default;
};

// "drive_backup.json" in the application-support folder.
class DriveBackupStore final
{
public:
    // The folder is asked for on each use; by default ensureAppSupportDirectory().
    explicit DriveBackupStore(std::function<QString()> folder = {});

    QString filePath() const;
    // The defaults without a usable file: missing or null members take their default, and a
    // member of another type or content that is not an object makes the whole file count as
    // absent.
    DriveBackupState load() const;
    // Every member, through a temporary file renamed over the old one; throws
    // FileOperationError.
    void save(const DriveBackupState &state) const;

private:
    std::function<QString()> m_folder;
};

// True for https addresses, and for plain http only to this machine (the tests' servers).
bool isAllowedDriveEndpoint(const QUrl &url);

extern const Provider<DriveBackupConfig> driveBackupConfigProvider;
extern const Provider<DriveBackupStore> driveBackupStoreProvider;

} // namespace tarsin
