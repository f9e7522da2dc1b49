/*
 * Keeps the Drive upload's state in a small JSON file and decides which addresses may be
 * contacted. Loading is forgiving, as an unreadable or malformed file gives the default state,
 * while saving throws when it fails. Both work on the whole state, so changing one member means
 * loading, editing and saving.
 */
#include "safety/drive_backup_state.h"

#include "platform/file_ops.h"
#include "shared/app_support_directory.h"
#include "shared/providers/provider_container.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tarsin {

namespace {

// The member when present and not null; a member of another type makes the file unusable.
const nlohmann::json *memberDriveBackupState(const nlohmann::json &json, const char *name,
                                             bool (nlohmann::json::*isType)() const noexcept,
                                             bool &usable)
{
    // The returned pointer refers into json and is valid only while that object lives. usable is
    // only ever set to false, so one wrong type among several calls is not hidden by later good
    // members.
    const auto found = json.find(name);
    if (found == json.end() || found->is_null())
        return nullptr;
    if (!((*found).*isType)()) {
        usable = false;
        return nullptr;
    }
    return &*found;
}

// An empty value is written as null, which load reads back as empty, so a saved state returns
// unchanged.
nlohmann::ordered_json optionalMillis(const std::optional<std::int64_t> &value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

// An empty function would throw when called, so it is replaced by the default here and filePath
// can call it unchecked.
DriveBackupStore::DriveBackupStore(std::function<QString()> folder)
    : m_folder(folder ? std::move(folder) : std::function<QString()>(&ensureAppSupportDirectory))
{
}

QString DriveBackupStore::filePath() const
{
    return QDir(m_folder()).filePath(QStringLiteral("drive_backup.json"));
}

DriveBackupState DriveBackupStore::load() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object; the
    // next check covers that, an empty file and a top-level array alike.
    const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        return {};
    bool usable = true;
    DriveBackupState state;
    if (const auto *enabled =
            memberDriveBackupState(json, "enabled", &nlohmann::json::is_boolean, usable))
        state.enabled = enabled->get<bool>();
    if (const auto *connected =
            memberDriveBackupState(json, "connected", &nlohmann::json::is_boolean, usable))
        state.connected = connected->get<bool>();
    if (const auto *at = memberDriveBackupState(json, "connectedAtUtcMillis",
                                                &nlohmann::json::is_number_integer, usable))
        state.connectedAtUtcMillis = at->get<std::int64_t>();
    if (const auto *last = memberDriveBackupState(json, "lastUploadUtcMillis",
                                                  &nlohmann::json::is_number_integer, usable))
        state.lastUploadUtcMillis = last->get<std::int64_t>();
    if (const auto *error =
            memberDriveBackupState(json, "lastError", &nlohmann::json::is_string, usable))
        state.lastError = QString::fromStdString(error->get<std::string>());
    // {"enabled": true, "connected": "yes"} gives the defaults, with enabled false as well, so a
    // half-understood file can't switch uploads on.
    return usable ? state : DriveBackupState{};
}

void DriveBackupStore::save(const DriveBackupState &state) const
{
    nlohmann::ordered_json json;
    json["enabled"] = state.enabled;
    json["connected"] = state.connected;
    json["connectedAtUtcMillis"] = optionalMillis(state.connectedAtUtcMillis);
    json["lastUploadUtcMillis"] = optionalMillis(state.lastUploadUtcMillis);
    json["lastError"] = state.lastError ? nlohmann::ordered_json(state.lastError->toStdString())
                                        : nlohmann::ordered_json(nullptr);
    const QByteArray bytes = QByteArray::fromStdString(json.dump());
    QSaveFile file(filePath());
    // The steps run in order and stop at the first failure. Comparing the count catches a short
    // write, and until commit succeeds the previous file stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileOperationError(
            QStringLiteral("Could not save %1: %2").arg(filePath(), file.errorString()));
}

bool isAllowedDriveEndpoint(const QUrl &url)
{
    // The host is required because a URL can be valid without one, such as a bare path.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

const Provider<DriveBackupConfig>
    driveBackupConfigProvider(QStringLiteral("driveBackupConfigProvider"), [](ProviderContainer &) {
        return std::make_unique<DriveBackupConfig>(DriveBackupConfig{
            QStringLiteral(TARSIN_DRIVE_CLIENT_ID), QStringLiteral(TARSIN_DRIVE_CLIENT_SECRET)});
    });

const Provider<DriveBackupStore>
    driveBackupStoreProvider(QStringLiteral("driveBackupStoreProvider"), [](ProviderContainer &) {
        return std::make_unique<DriveBackupStore>();
    });

} // namespace tarsin
