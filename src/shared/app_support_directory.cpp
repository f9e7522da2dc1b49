/*
 * Resolves the support folder and creates it on demand. An override wins over the platform's
 * location, and a failed creation is traced to the nearest existing folder so that the error can
 * name the cause.
 */
#include "shared/app_support_directory.h"

#include "shared/machine_fault.h"
#include "shared/user_facing_error.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace tarsin {

namespace {
QMutex overrideMutex;
std::optional<QString> &overridePathAppSupportDirectory()
{
    static std::optional<QString> path;
    return path;
}
} // namespace

void setAppSupportDirectoryOverride(const std::optional<QString> &path)
{
    QMutexLocker lock(&overrideMutex);
    overridePathAppSupportDirectory() = path;
}

QString ensureAppSupportDirectory()
{
    QString path;
    {
        // The lock covers just the copy of the override; the folder work below runs without it.
        QMutexLocker lock(&overrideMutex);
        path = overridePathAppSupportDirectory().value_or(QString());
    }
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (path.isEmpty())
        throw UserFacingError(QStringLiteral("Unable to get application support directory"));
    if (!QDir().mkpath(path)) {
        // Named by what stops it: the nearest folder that is there cannot take a new one.
        QString existing = QDir::cleanPath(QDir(path).absolutePath());
        // With only "/a" present, "/a/b/c" climbs to "/a". The second test stops the loop at the
        // root, whose parent is itself.
        while (!QFileInfo(existing).exists() && existing != QFileInfo(existing).path())
            existing = QFileInfo(existing).path();
        // When a file stands in the way there is no folder to examine, so the general error is
        // thrown.
        const auto fault = QFileInfo(existing).isDir() ? folderFault(existing) : std::nullopt;
        if (fault)
            throw MachineFaultError(*fault, existing, FaultMoment::Opening);
        throw UserFacingError(QStringLiteral("Could not create the folder ") + path);
    }
    return path;
}

} // namespace tarsin
