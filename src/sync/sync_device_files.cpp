/*
 * Keeps two small files in the application-support folder: the device's registration as JSON, and
 * a one-character flag for whether sync may run. Both stores share a reader that tells a missing
 * file from an unreadable one and a writer that replaces the content whole. Nothing is cached, so
 * a read asks for the folder and opens the file again. Content that makes no sense reads as none,
 * while a failed read or write throws, except in the load and clear variants.
 */
#include "sync/sync_device_files.h"

#include "platform/file_ops.h"
#include "shared/app_support_directory.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace tarsin {

namespace {

// Calling an empty std::function throws, so the default is put in at construction and m_folder can
// be called without a check.
std::function<QString()> folderOrDefault(std::function<QString()> folder)
{
    return folder ? std::move(folder) : std::function<QString()>(&ensureAppSupportDirectory);
}

// The file's bytes, or none when it does not exist.
std::optional<QByteArray> readIfPresent(const QString &path)
{
    QFile file(path);
    // Tested apart from open(), so that a file which exists but cannot be opened is an error and
    // not "none".
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw FileOperationError(
            QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Whole and flushed: a crash leaves the old content or the new, never a half.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it in commit(). After a short write
    // commit() is not reached, the temporary file is discarded and the old content stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileOperationError(
            QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

} // namespace

QString SyncRegistration::toString() const
{
    return QStringLiteral("SyncRegistration(orgId: ") + orgId + QStringLiteral(", series: \"") +
           series + QStringLiteral("\")");
}

SyncRegistrationStore::SyncRegistrationStore(std::function<QString()> folder)
    : m_folder(folderOrDefault(std::move(folder)))
{
}

QString SyncRegistrationStore::syncRegistrationFile() const
{
    return QDir(m_folder()).filePath(QStringLiteral("sync.registration"));
}

std::optional<SyncRegistration> SyncRegistrationStore::readSyncRegistration() const
{
    const std::optional<QByteArray> bytes = readIfPresent(syncRegistrationFile());
    if (!bytes)
        return std::nullopt;
    // With exceptions turned off, broken JSON gives a discarded value, which the object check
    // below turns into none.
    const nlohmann::json json = nlohmann::json::parse(bytes->toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto org = json.find("org_id");
    // The type is tested before get(), which throws for anything but a string.
    if (org == json.end() || !org->is_string() || org->get<std::string>().empty())
        return std::nullopt;
    SyncRegistration registration{QString::fromStdString(org->get<std::string>()), {}};
    const auto series = json.find("series");
    // A missing or mistyped series does not spoil the registration; it stays empty, the main
    // series.
    if (series != json.end() && series->is_string())
        registration.series = QString::fromStdString(series->get<std::string>());
    return registration;
}

void SyncRegistrationStore::writeSyncRegistration(const SyncRegistration &registration) const
{
    // The ordered type keeps org_id ahead of series in the file. orgId is not checked here: an
    // empty one is written and then reads back as none.
    nlohmann::ordered_json json;
    json["org_id"] = registration.orgId.toStdString();
    json["series"] = registration.series.toStdString();
    writeWhole(syncRegistrationFile(), QByteArray::fromStdString(json.dump()));
}

void SyncRegistrationStore::deleteSyncRegistration() const
{
    const QString path = syncRegistrationFile();
    // A file that is already gone counts as deleted.
    if (QFile::exists(path) && !fileOps::remove(path))
        throw FileOperationError(QStringLiteral("Could not delete %1").arg(path));
}

std::optional<SyncRegistration> SyncRegistrationStore::loadSyncRegistration() const
{
    try {
        return readSyncRegistration();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void SyncRegistrationStore::clearSyncRegistration() const
{
    try {
        deleteSyncRegistration();
    } catch (const std::exception &) {
        // A registration that cannot be removed reads as none on the next load anyway.
        return;
    }
}

SyncKillSwitchStore::SyncKillSwitchStore(std::function<QString()> folder)
    : m_folder(folderOrDefault(std::move(folder)))
{
}

QString SyncKillSwitchStore::killSwitchFile() const
{
    return QDir(m_folder()).filePath(QStringLiteral("sync.enabled"));
}

std::optional<bool> SyncKillSwitchStore::readKillSwitchFlag() const
{
    const std::optional<QByteArray> bytes = readIfPresent(killSwitchFile());
    if (!bytes)
        return std::nullopt;
    const QByteArray flag = bytes->trimmed();
    // The match is exact: "1" with a line end is true, while "10" or "true" falls through to none
    // and leaves the default to the caller.
    if (flag == "1")
        return true;
    if (flag == "0")
        return false;
    return std::nullopt;
}

void SyncKillSwitchStore::writeKillSwitchFlag(bool allowed) const
{
    writeWhole(killSwitchFile(), allowed ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

const Provider<SyncRegistrationStore> syncRegistrationStoreProvider(
    QStringLiteral("syncRegistrationStoreProvider"),
    [](ProviderContainer &) { return std::make_unique<SyncRegistrationStore>(); });

const Provider<SyncKillSwitchStore> syncKillSwitchStoreProvider(
    QStringLiteral("syncKillSwitchStoreProvider"),
    [](ProviderContainer &) { return std::make_unique<SyncKillSwitchStore>(); });

} // namespace tarsin
