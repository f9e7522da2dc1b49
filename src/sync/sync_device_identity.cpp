/*
 * Gives this installation a lasting identifier: it reads one from a small file, and makes and
 * saves a random one when the file holds no canonical UUID. A new value is returned only after its
 * file is committed, so the caller is not given one that the next start would not find.
 */
#include "sync/sync_device_identity.h"

#include "platform/file_ops.h"
#include "shared/app_support_directory.h"
#include "sync/sync_upload_connector.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

namespace tarsin {

SyncDeviceIdStore::SyncDeviceIdStore(std::function<QString()> folder)
    : m_folder(folder ? std::move(folder) : std::function<QString()>(&ensureAppSupportDirectory))
{
}

QString SyncDeviceIdStore::deviceIdFile() const
{
    return QDir(m_folder()).filePath(QStringLiteral("sync.device_id"));
}

QString SyncDeviceIdStore::syncDeviceId() const
{
    const QString path = deviceIdFile();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        // A canonical UUID has 36 characters, so 64 bytes leave room for white space without
        // reading a large file.
        const QString stored = QString::fromLatin1(existing.read(64)).trimmed();
        if (isCanonicalUuid(stored))
            return stored;
    }
    // This text has to pass the check above on the next read, or each call would make another
    // identifier.
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    QSaveFile file(path);
    const QByteArray bytes = made.toLatin1();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileOperationError(
            QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    return made;
}

const Provider<SyncDeviceIdStore>
    syncDeviceIdStoreProvider(QStringLiteral("syncDeviceIdStoreProvider"), [](ProviderContainer &) {
        return std::make_unique<SyncDeviceIdStore>();
    });

} // namespace tarsin
